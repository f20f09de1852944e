#pragma once
// The user id of this machine: "Mac_" and the hardware address of its first network adapter
// that has one (loopback and address-less adapters skipped), two upper-case hexadecimal digits
// per byte; "Mac_" alone when there is none.
#include <QList>
#include <QNetworkInterface>
#include <QString>

QString MacUserID();
QString MacUserIDFrom(const QList<QNetworkInterface>& AInterfaces);
// The id of one address text ("00:1A:2B:3C:4D:5E"); "Mac_" alone for a text that is not one.
QString MacUserIDFromAddress(const QString& AHardwareAddress);
