/*
 * Looks up connection-kind names by position, so the table order must match the ConnType values.
 */
#include "JMW_Protocol_Const.h"

std::string_view TCmdTag::ConnType::Name(uint8_t Kind) {
    static constexpr std::string_view names[] = {"未知",   "服务器", "软件后台",   "Web后台",
                                                 "客户端", "定时器", "控制器中心", "监视器"};
    return Kind < std::size(names) ? names[Kind] : std::string_view{};
}
