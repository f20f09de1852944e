#pragma once
// The quote programs of other vendors that the terminal can be linked to, in the order of their
// index (G_MarrowbyID, RelaMarrowby of the login file); entry 0 is "none".
#include <QStringList>

constexpr int C_RelaMarrowbyCount = 20;
QStringList RelaMarrowbyNames();
