#!/usr/bin/python3
# Writes a worked set of paint standards and the clipboard text its calibration must
# give, computed here from the rules on their own in single precision (numpy float32;
# the constants 0.0005 and 1.04 in double precision, as the formulas always had them):
#   paint_standards.in        one line per reading: its "Component" and its result values
#   paint_standards.expected  the "Copy" text
# The file also holds a reading without a component, a second PB (the first one counts)
# and an "Air" in mixed case (not the AIR standard).
import os
import random

import numpy as np

f32 = np.float32
HERE = os.path.dirname(os.path.abspath(__file__))
STANDARDS = "AL AIR WOOD BLANK PB BR SR ZN NIST3 CONCRETE STEEL".split()
RESULTS = 24


def make_readings(rng):
    readings = []
    for name in STANDARDS:
        low, high = (0.1, 2.0) if name == "AIR" else (3.0, 60.0)
        readings.append((name, ["%.2f" % rng.uniform(low, high) for _ in range(RESULTS)]))
    rng.shuffle(readings)
    readings.insert(3, ("", ["1.00"] * RESULTS))
    readings.append(("PB", ["99.00"] * RESULTS))
    readings.append(("Air", ["0.50"] * RESULTS))
    return readings


def compute(readings):
    v = {}
    for name, values in readings:
        if name and name not in v:
            v[name] = [f32(float(x)) for x in values]
    air = v["AIR"]
    for name in v:
        if name != "AIR":
            v[name] = [f32(x - a) for x, a in zip(v[name], air)]
    W, B, P, R, S, Z, N = (v[n] for n in "WOOD BLANK PB BR SR ZN NIST3".split())
    p = {}
    p["fCorPow"] = f32(2.1)
    p["fSaturation"] = f32(9.97)
    p["fCompAl"] = v["AL"][20]
    p["fCompAir"] = air[20]
    p["fKBack"] = [air[9 + i] for i in range(4)]
    p["fLApCOMP"] = f32(float(W[1] / W[4]) - 0.0005)
    p["fLBpCOMP"] = f32(float(W[2] / W[4]) - 0.0005)
    p["fZNpCOMP"] = W[0] / W[4]
    p["fSRpCOMP"] = W[13] / W[4]
    p["fBRpCOMP"] = W[17] / W[4]
    p["fBA0"] = B[19]
    p["fZNA"] = (W[1] - (W[4] / P[4]) * W[21]) / (P[1] - W[1] * W[4] / P[4])
    p["fZNB"] = (W[21] - p["fZNA"] * W[1]) / W[4]
    p["fLApFE"] = f32(0)
    p["fLBpFE"] = f32(0)
    D = R[17] - (W[17] / W[4]) * R[18]
    p["fLApBR"] = (R[1] - p["fLApCOMP"] * R[3]) / D
    p["fLBpBR"] = (R[2] - p["fLBpCOMP"] * R[3]) / D
    sr = S[13] - p["fSRpCOMP"] * S[4]
    p["fLApSR"] = (S[1] - p["fLApCOMP"] * S[4]) / sr
    p["fLBpSR"] = (S[2] - p["fLApCOMP"] * S[4]) / sr
    zn = Z[0] - p["fZNpCOMP"] * Z[4]
    p["fLApZN"] = (Z[1] - p["fLApCOMP"] * Z[4]) / zn
    p["fLBpZn"] = (Z[2] - p["fLApCOMP"] * Z[4]) / zn
    p["fRation"] = f32(1.04 * float(N[1] - N[4] * p["fLApCOMP"]) / float(N[2] - N[4] * p["fLBpCOMP"]))
    p["fNLBpS"] = f32(1.04 * float(N[2] - N[4] * p["fLBpCOMP"]))
    columns = [v[n] for n in "PB WOOD CONCRETE STEEL".split()]
    K = [[columns[j][9 + i] for j in range(4)] for i in range(4)]
    U = [[f32(1.0) if i == j else f32(0.0) for j in range(4)] for i in range(4)]

    def eliminate(r, k):
        if K[r][k] != 0 and K[k][k] != 0:
            f = K[r][k] / K[k][k]
            for j in range(4):
                K[r][j] = K[r][j] - f * K[k][j]
                U[r][j] = U[r][j] - f * U[k][j]

    for k in (3, 2, 1):
        for r in range(k - 1, -1, -1):
            eliminate(r, k)
    for k in (0, 1, 2):
        for r in range(k + 1, 4):
            eliminate(r, k)
    for k in range(4):
        if K[k][k] != 0 and K[k][k] != 1:
            scale = f32(1) / K[k][k]
            K[k] = [x * scale for x in K[k]]
            U[k] = [x * scale for x in U[k]]
    p["fKCoef"] = U[0]
    return p


def copy_text(p):
    def line(name):
        return "%.6f\t,\t// float %s;\r\n" % (float(p[name]), name)

    def quad(name):
        return "\t,".join("%.6f" % float(x) for x in p[name]) + ",\t// %s[4];\r\n" % name

    text = "STRUCT_PAINT_PARAM stPaintParam = \r\n{\r\n"
    text += "".join(line(n) for n in "fCorPow fSaturation fNLBpS fRation".split()) + "\r\n"
    text += "".join(line(n) for n in "fZNpCOMP fSRpCOMP fBRpCOMP fLApCOMP fLBpCOMP".split()) + "\r\n"
    text += "".join(line(n) for n in "fLApZN fLBpZn fLApSR fLBpSR fLApBR fLBpBR fLApFE fLBpFE".split()) + "\r\n"
    text += "".join(line(n) for n in "fBA0 fZNA fZNB".split()) + "\r\n"
    text += quad("fKCoef") + quad("fKBack") + "\r\n"
    text += line("fCompAl") + line("fCompAir") + "\r\n"
    text += "0\t,\t// unsigned short in uiReserved;\r\n0\t,\t// unsigned short in uiChecksum;\r\n};\r\n"
    return text


def main():
    readings = make_readings(random.Random(123))
    with open(os.path.join(HERE, "paint_standards.in"), "w", newline="\n") as out:
        for name, values in readings:
            out.write("%s|%s\n" % (name, " ".join(values)))
    with open(os.path.join(HERE, "paint_standards.expected"), "wb") as out:
        out.write(copy_text(compute(readings)).encode("ascii"))


if __name__ == "__main__":
    main()
