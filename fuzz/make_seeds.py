#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the inputs of the unit tests (quote lines, rate files, fund pages,
configuration lines, bookmark files, key sequences) and small depot files built here
in the record layout, so each fuzzer starts from files that reach deep into its
reader. Run once after a change of the fixtures; the corpora are committed.
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write(target, name, data):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("cp850")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# --- the 205-byte holding record -------------------------------------------------------

def real48(v):
    if v == 0:
        return bytes(6)
    neg = v < 0
    m, e = math.frexp(abs(v))
    mant = int(m * 2 ** 40 + 0.5)
    exp = e + 128
    if mant >= 2 ** 40:
        mant, exp = 2 ** 39, exp + 1
    bits = mant - 2 ** 39
    if neg:
        bits |= 1 << 39
    return bytes([exp]) + bits.to_bytes(5, "little")


def text(s, limit):
    b = s.encode("cp850")[:limit]
    return bytes([len(b)]) + b + bytes(limit - len(b))


def packed(day, month, year, hour=0, minute=0):
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5)


def record(wkn="", symbol="", name="", boerse="", preis=0.0, waehrung="EUR", faktor=1.0,
           stueck=0, kaufdatum=0, gebuehr=(0, 0, 0), hoch=0.0, tief=0.0, tageshoch=0.0,
           tagestief=0.0, hdatum=0, tdatum=0, kurs=0.0, vortag=0.0, dividende=0.0, kdatum=0,
           vol=0, watch=False, status=0, depot=1, lfdnr=0, reserved=b"\0\0\0\0"):
    r = struct.pack("<i", lfdnr) + text(wkn, 10) + text(symbol, 10) + text(name, 60)
    r += text(boerse, 3) + real48(preis) + text(waehrung, 3) + real48(faktor)
    r += struct.pack("<ii", stueck, kaufdatum)
    for g in gebuehr:
        r += real48(g)
    r += real48(hoch) + real48(tief) + real48(tageshoch) + real48(tagestief)
    r += struct.pack("<II", hdatum, tdatum)
    r += real48(kurs) + real48(vortag) + real48(dividende)
    r += struct.pack("<Ii", kdatum, vol)
    r += bytes([1 if watch else 0, 0]) + struct.pack("<I", status) + reserved
    r += struct.pack("<i", depot)
    assert len(r) == 205, len(r)
    return r


def depot_seeds():
    t = packed(19, 1, 2001, 17, 35)
    alv = record("840400", "ALV", "Allianz", "F", 210.5, stueck=10, kaufdatum=36900,
                 gebuehr=(9.9, 0.25, 2.5), hoch=250, tief=190, tageshoch=212.75, tagestief=205.25,
                 hdatum=t, tdatum=t, kurs=210.5, vortag=209, kdatum=t, vol=12345)
    ibm = record("", "IBM", "International Business Machines", "", 112.5, "USD", 1.0712,
                 stueck=5, kaufdatum=36000, kurs=112.5, vortag=113.75, kdatum=t, depot=2)
    fund = record("847101", "", "DWS Vermoegensbildungsfonds I", "DFK", 12.34, stueck=100,
                  kurs=12.34, vortag=12.10, depot=1)
    watch = record("723610", "SIE", "Siemens", "F", 0, kurs=80, vortag=81, watch=True, depot=3)
    deleted = record("111111", "X", "Geloescht", "F", 1, status=2, depot=1)
    odd = record("555555", "", "Q<&>\"Q \"$(rm -rf /)`x`", "F", -1e30, "$;", 0, stueck=-1,
                 kaufdatum=-5, kurs=1e38, vortag=0, kdatum=0xFFFFFFFF, status=0xFFFFFFFF,
                 depot=9, reserved=b"\xff\xfe\xfd\xfc")
    shell = record('"$`\\;x', 'a"b$(c)', "Shell", "$`", 1, '"\\', kurs=2, vortag=1, depot=1)
    write("depot_file", "empty", b"")
    write("depot_file", "one_holding", alv)
    write("depot_file", "three_depots", alv + ibm + fund + watch)
    write("depot_file", "deleted_and_odd", alv + deleted + odd)
    write("depot_file", "short_tail", alv + ibm[:100])
    names = b"".join(text(n, 40) for n in ["Standard", "Zwei", "", "Vier", "", "", "", "", ""])
    write("depot_file", "depot_names", names)
    write("holding_writers", "one_holding", b"\x00" + alv)
    write("holding_writers", "mixed", b"\x01" + alv + ibm + fund + watch + deleted)
    write("holding_writers", "odd", b"\x07" + odd + ibm)
    write("holding_writers", "shell", b"\x01" + shell + record("2", "$(x)", depot=1, waehrung="`x"))
    write("holding_writers", "discreet", b"\x02" + alv + alv + ibm)


# --- CSV quote files and rate files ----------------------------------------------------

def csv_seeds():
    ger = [
        '"840400.F",210.50,N/A,+1.50,205.25,212.75,209.00,12345',
        "840400.F,10,17:35,0,9,11,10,5",
        "840400.F,1234,N/A,0,12.1,1250,12.30,7",
        "840400.F,5,19.01.2001 17:35,0,4,6,5,1",
        "<HTML><A HREF=x.HTML>,1,2,3",
        "x,1",
    ]
    us = [
        '"IBM",112.5,"1/19/2001","4:00PM",-1.25,113,114,111,500000',
        "MSFT,56.25,1/9/2001,9:30AM,0.5,55,57,54,100",
        "sap.f,50,1/9/2001,1:05PM,1,0,52,49,1",
        "SAPX,7,1/9/2001,12:05PM,1,0,8,6,1",
        "IBM,N/A,1/9/2001,1:05PM,1,2,3,4,5",
        "IBM,20,1/9/2001,1:05PM,,2,3,4,5",
        "IBM,20",
    ]
    write("csv_quotes", "german", b"\x00" + "\r\n".join(ger).encode() + b"\r\n")
    write("csv_quotes", "german_lf", b"\x14" + "\n".join(ger).encode() + b"\n")
    write("csv_quotes", "us", b"\x01" + "\r\n".join(us).encode() + b"\r\n")
    write("csv_quotes", "us_cr", b"\x15" + "\r".join(us).encode())
    write("rate_file", "quoted", '"USDEUR=X",1.0712,"1/19/2001","4:00PM"\r\n')
    write("rate_file", "na", '"USDEUR=X",N/A,"1/19/2001"\r\n')
    write("rate_file", "plain", "x,2.0\r\n")
    write("rate_file", "no_comma", "0.9\n")
    for i, t in enumerate(["N/A", "1/19/2001 4:00PM", "1/9/2001 12:05PM", "17:35", "9:35",
                           "19.01.2001 17:35", "19.01.2001", "19.01.2001 9:05", "31.12.2107"]):
        write("kursdatum", "time%d" % i, t)


# --- fund pages ------------------------------------------------------------------------

def chart_answer(symbol="SAP.DE", currency="EUR", price="231.45", closes="226.1,null,228.7,231.45"):
    return ('{"chart":{"result":[{"meta":{"currency":"%s","symbol":"%s","gmtoffset":7200,'
            '"regularMarketPrice":%s,"regularMarketTime":1717426800,"regularMarketDayHigh":233,'
            '"regularMarketDayLow":229.5,"regularMarketVolume":1234567,"chartPreviousClose":200},'
            '"timestamp":[1717052400,1717138800,1717225200,1717398000],'
            '"indicators":{"quote":[{"close":[%s]}]}}],"error":null}}' % (currency, symbol, price, closes))


def chart_seeds():
    write("chart_answer", "sap", chart_answer())
    write("chart_answer", "pence", chart_answer("VOD.L", "GBp", "7250"))
    write("chart_answer", "no_bars", chart_answer(closes=""))
    write("chart_answer", "error", '{"chart":{"result":null,"error":{"code":"Not Found"}}}')
    write("chart_answer", "html", "<html><body>Will be right back</body></html>")
    cubes = "".join("<Cube currency='%s' rate='%s'/>" % c for c in
                    [("USD", "1.0705"), ("GBP", "0.8523"), ("JPY", "168.92")])
    write("ecb_rates", "daily",
          '<?xml version="1.0" encoding="UTF-8"?><gesmes:Envelope '
          'xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" '
          'xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref"><Cube>'
          "<Cube time='2024-06-03'>" + cubes + "</Cube></Cube></gesmes:Envelope>")
    write("ecb_rates", "bad_rate", "<Cube><Cube currency='USD' rate='x'/></Cube>")


def fund_page(name="DWS Vermoegensbildungsfonds I", kurs="12,34&nbsp;", vortag="12,10",
              vol="1500", hoch="12,50", tief="11,90", date="19.01.", time="17:35"):
    page = "".join('<!-- %d --><meta name="x" content="a>b">\n' % n for n in range(1, 39))
    page += "<tr><td><b>" + name + "</b></td></tr>\n"
    page += "<tr><td>Kurs</td></tr>\n"
    page += "<tr><td>" + kurs + "</td></tr>\n"
    page += "<tr><td>" + vortag + "</td></tr>\n"
    page += "<tr><td>" + vol + "</td></tr>\n"
    page += "<tr><td>" + hoch + "<br>" + tief + "</td></tr>\n"
    page += "<tr><td>" + date + "<br>" + time + "</td></tr>\n"
    page += "<tr>\n<tr>\n</table>\n"
    return page


def fund_seeds():
    write("fund_page", "page", fund_page())
    write("fund_page", "bad_time", fund_page(time="x"))
    write("fund_page", "long_name", fund_page(name="N" * 90, kurs="n/a"))
    write("fund_page", "cut", fund_page()[:1700])


# --- configuration ---------------------------------------------------------------------

def config_seeds():
    files = {
        "comments": "; Mardun\n\n   \n\t;DISKRET 1\n",
        "switches": "DISKRET 1\nWGETLOESCHEN yes\nKURSELOESCHEN 1\n",
        "fees": "GEBUEHR3 1e2\nGEBUEHR1 9.90\nGEBUEHR2 0,1\n",
        "sort": "SORTIEREN 3\nSORTIEREN x\nKOMMAFEHLER 50\nSTEUERFREI 365\n",
        "colours": "COLORNORMAL 1\nCOLORNORMALHI 2\nCOLORPLUS 3\nCOLORMINUS 4\nCOLORFIX 5\n"
                   "COLORKAUFEN 6\nCOLORKAUFENHI 7\nCOLORBEOBACHTEN 8\nCOLORINVERS 9\n"
                   "COLORWARN 300\nCOLORWARNHI -1\nCOLORSTEUERFREI 12\nCOLORKURSDATUM 13\n"
                   "COLORKOMMA 14\n",
        "texts": "WAEHRUNG EURO\nKURSEFILE x;comment\n  kursefile    a  b   \r\n"
                 "WGETOPTIONS -q --proxy=on\nWGETSET set HOME=c:\\\nWGETPATHW32 c:\\wget.exe\n",
        "paths": "WGETPATHOS2 /usr/bin/wget\nMARDUNPFAD /tmp\nNETSCAPE /tmp\n"
                 "BOOKMARKS /nonexistent/bookmarks.html\n",
        "unknown": "FOO 1\nSORTIEREN 2\n",
    }
    for name, content in files.items():
        write("config", name, content)


# --- bookmark files --------------------------------------------------------------------

def bookmark_seeds():
    write("bookmark", "empty_list", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n\n<DL><p>\n   \n</DL><p>\n")
    write("bookmark", "folder_in_place",
          "<DL><p>\r\n<DT>before\r\n\r\n    <DT><H3>Mardun</H3>\r\n    <DL><p>\r\n      <DT>old\r\n"
          "    </DL><p>\r\n<DT>after\r\n</DL><p>\r\n")
    write("bookmark", "unclosed", "a\n<DT><H3>Mardun</H3>\n<DL><p>\n<DT>old\nb\n")
    write("bookmark", "two_folders", "<DT><H3>Mardun</H3>\n</DL><p>\n<DT><H3>Mardun</H3>\nx\n")
    write("bookmark", "with_url_file",
          "<DL><p>\n</DL><p>\n\0http://exchange.example/cgi-bin/such.cgi?such=1+2+3\r\n"
          "http://nohost\r\nshort\r\n\r\nhttp://q.example/q?a=1&b=\"<x>\"\r\n")


# --- key sequences ---------------------------------------------------------------------

def key_seeds():
    seqs = [
        "\x7f\x08\t\n\r a7j", "\x1bOM\x1b[13;5u\x1b[27;5;13~", "\x1b[116;5u\x1b[27;5;116~\x14",
        "\x1b", "\x1b\x1b", "\xc3\xa4\xc3\xb6\xe2\x82\xac", "\x1b[2;5~\x1b[2^\x1b[3;5~\x1b[3^",
        "\x1b\x7f\x1b\x08\x1b[127;3u", "\x1b[Z\x1b[9;2u\x1b[27;2;9~", "\x1by\x1bY\x1b[121;3u\x1bp",
        "\x1bOP\x1b[11~\x1b[[A\x1b[[E\x1b[21~", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[1;5H\x1b[7^",
        "\x1b[A\x1bOA\x1b[1;2A\x1b[1;5A\x1bOa", "\x1b[2$\x1b[3$\x1b[5^\x1b[6;5~", "\x1bO", "\x1b[",
        "\x1b1\x1b0", "\x1b[1;5", "\xe2\x82",
    ]
    for i, s in enumerate(seqs):
        write("key_decoder", "keys%02d" % i, bytes([i * 37 % 256]) + s.encode("latin-1"))


def main():
    depot_seeds()
    csv_seeds()
    fund_seeds()
    chart_seeds()
    config_seeds()
    bookmark_seeds()
    key_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
