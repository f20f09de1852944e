#pragma once
// The chart window of the main program: after the login the chart plug-in joins the plug-in
// list and the window "K线图" opens as the first MDI child showing a stock.
void StartChartWindow();
// Closes the chart window before the plug-ins go.
void StopChartWindow();
