#!/usr/bin/env python3
"""Writes the golden pages of the web-page builders into golden/, computed here from the page
rules alone (plain string work, no code of the program), with the reply texts they are made from.
Run it after changing a case and commit what it writes."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "golden")
SKINS = os.path.join(HERE, "..", "..", "..", "..", "plugins", "statistics", "Nimbrel", "skins")
F, R = "\u0413", "\u0395"  # field end, row end
BG = "http://127.0.0.1:8080/images/article_bg.jpg"


def field(text, i):
    parts = text.split(F)
    if i >= len(parts) - 1:
        return ""
    return parts[i].strip("".join(chr(c) for c in range(0, 33)) + "\x7f")


def null_body(text):
    text = text.replace("FONT color=#ffffff", "FONT color=#000000").replace("FONT color=#f7f7f7", "FONT color=#000000")
    link = "font-size:14px;color:#FFFFFF;text-decoration:"
    style = ("<style type='text/css'>"
             "body{color:#CECE00;background-color:#000000;margin:0px;padding:0px;font-size:14px;}"
             "h1{text-align:left;font-size:14px;}"
             f"a:link{{{link}none;}}a:visited{{{link}none;}}a:active{{{link}underline;}}a:hover{{{link}underline;}}"
             "</style>")
    return style + "<p align=left>" + text + "</p>"


def article(reply):
    title = field(reply, 0)
    facts = ""
    for i, label in ((2, "日期："), (3, "代码："), (1, "作者："), (4, "来源："), (5, "出处：")):
        v = field(reply, i)
        if v:
            facts += label + v + "\u3000"
    body = re.sub("LINE-HEIGHT: 17pt", "LINE-HEIGHT: 23pt", field(reply, 6), flags=re.I)
    inner = ('<table align="center" border="0" width=780 style="word-break:break-all;"><tr><td>'
             '<div align="center"><font color="#676767" size="2">' + facts +
             "</font></div><BR></td></tr><tr><td>" + body + "</td></tr></table></body>")
    return ("<STYLE>BODY {SCROLLBAR-FACE-COLOR: #303030;SCROLLBAR-HIGHLIGHT-COLOR: #202020;"
            "SCROLLBAR-SHADOW-COLOR:  #202020;SCROLLBAR-3DLIGHT-COLOR: #303030;SCROLLBAR-ARROW-COLOR: #FFFFFF;"
            "SCROLLBAR-TRACK-COLOR: #000000;SCROLLBAR-DARKSHADOW-COLOR: #48486c;SCROLLBAR-BASE-COLOR: #fcfcfc}"
            "</STYLE>" + f'<body style="line-height:23px;" background="{BG}">' +
            '<BR><div align="center"><font face="黑体" size="+3" color="#CECE00">' + title + "</font></div>" +
            null_body(inner))


def rows(reply):
    if F + R not in reply:
        return []
    return [r + R for r in reply.split(R)[:-1]]


def ireplace(s, old, new):
    return re.sub(re.escape(old), lambda m: new, s, flags=re.I)


def welcome(tmpl, reply, day):
    s = ireplace(tmpl, "?YYYY-MM-dd?", "%04d年%02d月%02d日" % day)
    for r in rows(reply):
        name, text = field(r, 0), field(r, 1)
        if name == "祝福语":
            s = ireplace(s, "?text_1?", text)
        elif name == "历史上的今天":
            s = ireplace(s, "?text_2?", text)
        elif "名言" in name:
            s = ireplace(s, "?title_3?", name)
            s = ireplace(s, "?text_3?", text)
    for k, v in (("?text_1?", "无"), ("?text_2?", "无"), ("?text_3?", ""), ("?title_3?", "")):
        s = ireplace(s, k, v)
    return s.replace("LINE-HEIGHT: 17pt", "LINE-HEIGHT: 23pt")


MODULES = ["JMW_SWZS", "JMW_VARQ", "JMW_ILVOMD", "JMW_CJPC", "JMW_ZBDE", "JMW_GGJJ", "JMW_Neskar", "JMW_QSJQ",
           "JMW_WURRA"]


def welcome2(tmpl, reply):
    s = tmpl
    for r in rows(reply):
        code, name = field(r, 0), field(r, 1)
        try:
            rise = float(field(r, 2))
        except ValueError:
            rise = 0.0
        s = ireplace(s, code + "_SName", name)
        s = ireplace(s, code + "_RiseStyle", "lz" if rise > 0 else "ld")
        s = ireplace(s, code + "_Rise", "累积" + ("%.2f" % rise) + "%")
    for m in MODULES:
        s = ireplace(s, m + "_Rise", "")
        s = ireplace(s, m + "_SName", "")
    return s.replace("LINE-HEIGHT: 17pt", "LINE-HEIGHT: 23pt")


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="") as f:
        f.write(text)


def read_skin(*parts):
    with open(os.path.join(SKINS, *parts), encoding="utf-8", newline="") as f:
        return f.read()


CASES = {
    "article": ("浦发银行：季度业绩快评 " + F + "李明" + F + "2026-12-17 09:30" + F + "600000" + F + "证券时报" + F +
                "本站" + F + '<P style="LINE-HEIGHT: 17pt">营收增长<FONT color=#ffffff>三成</FONT>。</P>' +
                "<p style='line-height: 17PT'>二段</p>" + F + R + "第二行" + F + R),
    "article_sparse": "只有标题" + F + F + "2026-12-17" + F + F + F + F + "正文" + F + R,
    "article_empty": "",
    "welcome": ("祝福语" + F + "冬日安好" + F + R + "历史上的今天" + F + "1903年，首次动力飞行。" + F + R +
                "今日名言警句" + F + "知行合一。" + F + R),
    "welcome_none": "没有行",
    "welcome2": ("JMW_SWZS" + F + "三维战法" + F + "12.345" + F + R + "jmw_varq" + F + "量能" + F + "-1.5" + F + R +
                 "JMW_CJPC" + F + "筹码" + F + "0" + F + R + "JMW_ZBDE" + F + "指标" + F + "abc" + F + R),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, reply in CASES.items():
        write(name + ".reply", reply)
    for name in ("article", "article_sparse", "article_empty"):
        write(name + ".html", article(CASES[name]))
    day = (2026, 12, 7)
    write("welcome.htm", welcome(read_skin("Welcome", "welcome_src.htm"), CASES["welcome"], day))
    write("welcome_none.htm", welcome(read_skin("Welcome", "welcome_src.htm"), CASES["welcome_none"], day))
    write("welcome2.htm", welcome2(read_skin("Welcome", "welcome2_src.htm"), CASES["welcome2"]))
    write("src_filled.dat", read_skin("ZSBG", "src.dat").replace("????????", "file:///tmp/pages/InnerFrame.html"))
