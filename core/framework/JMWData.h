#pragma once
// A plug-in's data request as both protocol plug-ins take it: the data of TPluginBase::DoSendData.
#include <QString>

struct TJMWData_V1 {
    int Tag = 0;  // the requesting plug-in's 1-based position in Plugins
    int ID = 0;   // the request number the plug-in chose; comes back with the reply
    QString SQL;  // the stored-procedure request text
};
