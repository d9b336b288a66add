#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs: small valid examples of each input form."""
import base64, os, struct

here = os.path.dirname(os.path.abspath(__file__))
tracked = ("powerOne phaseOne timeOne waveformOne quadOne rateOne rateBpmOne depthOne detuneOne reactOne "
           "spaceOne swirlOne panOne levelOne powerTwo phaseTwo timeTwo waveformTwo quadTwo rateTwo rateBpmTwo "
           "depthTwo detuneTwo reactTwo spaceTwo swirlTwo panTwo levelTwo level mix depth tilt sat width hpf lpf "
           "vintage safeLimiterMode").split()


def binary_xml(text):
    data = text.encode("utf-8")
    return struct.pack("<iI", 0x21324356, len(data)) + data + b"\0"


def params(values):
    return "".join('<PARAM id="%s" value="%s"/>' % kv for kv in values)


def record(values):
    out = struct.pack("<IHH", 0x444D424C, 1, len(values))
    for name, v in values:
        out += struct.pack("<H", len(name)) + name.encode() + struct.pack("<f", v)
    return out


def write(folder, name, data):
    os.makedirs(os.path.join(here, "seeds", folder), exist_ok=True)
    with open(os.path.join(here, "seeds", folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


doc_a = "<DravMOKParams>" + params([("mix", "0.5"), ("tilt", "2"), ("hpf", "120"), ("waveformOne", "3")]) + "</DravMOKParams>"
doc_b = "<DravMOKParams>" + params([("spaceTwo", "120.0"), ("bypassOn", "1"), ("lpf", "20001")]) + "</DravMOKParams>"
rec = record([(n, 0.5) for n in tracked])
state = ('<DravMOKState isStateA="0" controlsLocked="1" uiShortcutsEnabled="1" globalBypassOn="0" '
         'presetAPath="Factory/Default" presetBPath="User/x" dirtyMaskA64="5" dirtyMaskB64="0" pluginVersion="1.5.4">'
         '<STATE_A>%s</STATE_A><STATE_B>%s</STATE_B><BASELINE_A>%s</BASELINE_A><BASELINE_B>%s</BASELINE_B>'
         '<DEV_STATE attackMs="1.0" ratio="6.0" silkMode="1" silkContain="0"/></DravMOKState>') % (
    base64.b64encode(binary_xml(doc_a)).decode(), base64.b64encode(binary_xml(doc_b)).decode(),
    base64.b64encode(rec).decode(), base64.b64encode(struct.pack("<38f", *([0.25] * 38))).decode())

bomb = ('<!DOCTYPE DravMOKParams [ <!ENTITY a "xx&a;"> ]>'
        '<DravMOKParams><PARAM id="mix" value="&a;"/></DravMOKParams>')
nested = "<DravMOKParams>" + "<a>" * 5000 + "</a>" * 5000 + "</DravMOKParams>"

write("FuzzHostState", "current", binary_xml(state))
write("FuzzHostState", "doctype", binary_xml(bomb))
write("FuzzHostState", "nested", binary_xml(nested))
write("FuzzHostState", "legacy", binary_xml(doc_a))
write("FuzzBaselineRecord", "current", rec)
write("FuzzBaselineRecord", "legacy", struct.pack("<38f", *([0.5] * 38)))
write("FuzzBaselineRecord", "partial", record([("mix", 0.25), ("unknown", 0.1), ("mix", 0.25)]))
write("FuzzParameterDocument", "partial", doc_a)
write("FuzzParameterDocument", "doctype", bomb)
write("FuzzParameterDocument", "nested", nested)
write("FuzzParameterDocument", "full", "<DravMOKParams>" + params([(n, "0") for n in tracked]) + "</DravMOKParams>")
write("FuzzParameterDocument", "duplicates", "<DravMOKParams>" + params([("mix", "0.5"), ("mix", "0.50")]) + "</DravMOKParams>")
