#!/usr/bin/python3
# Writes the calibration-factor cases of the tests and the globalCalfactors.txt each must
# give, computed here from the rules of the computation on their own, in single precision
# (numpy float32), so that the program's engine is checked against a second reading of the
# rules. Run it when a case changes and commit what it writes:
#   calfactor_general.in / .expected, calfactor_customer.in / .expected
#
# A case file: "variant", "layout", "flags", "names" (the first reading's result names,
# which are also the report's result columns in order), then per sample a "sample NAME"
# line, an "R" line of reference values and an "M" line of measured averages, one value per
# name. Values are decimal texts with at most two decimals.
import os
import random

import numpy as np

f32 = np.float32
HERE = os.path.dirname(os.path.abspath(__file__))

GENERAL = dict(
    size=21,
    symbols="Sb Sn Pd Ag Al Mo Nb Zr Bi Pb Se W Zn Cu Ni Co Fe Mn Cr V Ti".split(),
    t1=["/*%s*/" % s for s in "Sb Sn Pd Ag Al Mo Nb Zr Bi Pb Se W Zn Cu Ni Co Fe Mn Cr V Ti".split()],
    t2=["/*%s*/" % s for s in "Sb Sn Pd Ag Al Mo Nb Zr Bi Re Se W Ta Hf Ni Co Fe Mn Cr V Ti".split()],
    ranges=[(0.75, 1.5), (0.75, 2.1), (0.8, 1.15), (0.8, 1.15), (0.8, 1.15), (0.75, 1.25), (0.75, 1.45),
            (0.7, 1.25), (0.9, 1.4), (0.9, 1.45), (0.8, 1.45), (0.8, 1.25), (0.8, 1.25), (0.8, 1.35),
            (0.8, 1.25), (0.75, 1.25), (0.7, 1.4), (0.65, 1.25), (0.75, 1.25), (0.75, 1.25), (0.75, 1.25)],
    order="Sn Sb Se Pd Ag Al Mo Nb Zr Bi Pb W Zn Cu Ni Co Fe Mn Cr V Ti".split(),
    rules={"Sb": None, "Se": None, "Pd": None, "Ag": None, "Al": None,
           "Sn": ("Cu", "Sn"), "Bi": ("Cu", "Bi"), "Zn": ("Cu", "Zn"), "Pb": ("Cu", "Pb"),
           "Cu": ("Fe", "Cu"), "Fe": ("Fe", "Fe"), "Mn": ("Fe", "Mn"), "Cr": ("Fe", "Cr"), "V": ("Fe", "V"),
           "Mo": ("Ni", "Mo"), "Nb": ("Ni", "Nb"), "Ni": ("Ni", "Ni"), "Co": ("Ni", "Co"), "Ti": ("Ni", "Ti"),
           "W": ("Ni", "Ni"), "Zr": ("Ti", "Zr")},
)
CUSTOMER = dict(
    size=24,
    symbols="Sb Sn In Cd Pd Ag Al Mo Nb Zr Bi Pb Se Au Pt Zn Cu Ni Co Fe Mn Cr V Ti".split(),
    t1=GENERAL["t1"] + ["", "", ""],
    t2=GENERAL["t2"] + ["", "", ""],
    ranges=[(0.75, 1.5), (0.75, 2.1), (0.8, 1.5), (0.8, 1.5), (0.8, 1.5), (0.75, 1.25), (0.75, 1.45),
            (0.8, 1.25), (0.9, 1.4), (0.7, 1.25), (0.8, 1.5), (0.8, 1.5), (0.8, 1.25), (0.8, 1.35),
            (0.8, 1.25), (0.75, 1.25), (0.7, 1.4), (0.65, 1.25)] + [(0.75, 1.25)] * 6,
    order="Sn Sb In Cd Au Pt Se Pd Ag Al Mo Nb Zr Bi Pb Zn Cu Ni Co Fe Mn Cr V Ti".split(),
    rules={"Sb": None, "In": None, "Cd": None, "Au": None, "Pt": None, "Se": None, "Pd": None, "Ag": None,
           "Al": None, "Sn": ("Cu", "Sn"), "Bi": ("Cu", "Bi"), "Zn": ("Cu", "Zn"), "Pb": ("Cu", "Pb"),
           "Cu": ("Fe", "Cu"), "Fe": ("Fe", "Fe"), "Mn": ("Fe", "Mn"), "Cr": ("Fe", "Cr"), "V": ("Fe", "V"),
           "Mo": ("Ni", "Mo"), "Nb": ("Ni", "Nb"), "Ni": ("Ni", "Ni"), "Co": ("Ni", "Co"), "Ti": ("Ni", "Ti"),
           "Zr": ("Ti", "Zr")},
)
BASES = "Pb Sn Fe Ni Cu Co Al Ti".split()
FILL = "Fe Co Ni Cu Al Ti Sn Pb".split()
MULTIPLIERS = {"Zr": 0.8, "Pb": 1.3}


def compute(variant, case):
    n = variant["size"]
    names = case["names"]
    samples = case["samples"]
    pos = {s: i for i, s in enumerate(variant["symbols"])}
    t1 = list(variant["t1"])
    t2 = list(variant["t2"])
    for i, name in enumerate(names):
        if name in pos:
            pos[name] = i
        t1[i] = "/*%s*/" % name
        t2[i] = "/*Re*/" if t1[i] == "/*Pb*/" else t1[i]
    K = len(names)
    R = [[f32(0)] * n for _ in range(n)]
    M = [[f32(0)] * n for _ in range(n)]
    for s, sample in enumerate(samples):
        for k in range(K):
            R[s][k] = f32(float(sample["R"][k]))
            M[s][k] = f32(float(sample["M"][k]))
    G = {}
    for b in BASES:
        G[b] = [f32(0)] * n
        for k in range(K):
            sxy = f32(0)
            sxx = f32(0)
            for s in range(len(samples)):
                if not R[s][pos[b]] > f32(45.0):
                    continue
                x, y = M[s][k], R[s][k]
                if x > 0 and y > 0:
                    sxy = f32(sxy + f32(x * y))
                    sxx = f32(sxx + f32(x * x))
            G[b][k] = f32(sxy / sxx) if sxx != 0 else f32(0)
    F1 = [[f32(0)] * n for _ in range(n)]
    for b in FILL:
        for r in range(n):
            F1[r][pos[b]] = G[b][r]
    for c in range(n):
        for e in variant["order"]:
            r = pos[e]
            if F1[r][c] == 0:
                rule = variant["rules"][e]
                F1[r][c] = f32(1.0) if rule is None else G[rule[0]][pos[rule[1]]]
            if case["layout"] < 5 and e in MULTIPLIERS:
                F1[r][c] = f32(F1[r][c] * f32(MULTIPLIERS[e]))
    for c in range(n):
        if F1[c][c] < f32(0.8):
            F1[c][c] = f32(0.8)
    F2 = [row[:] for row in F1]
    for e in ("Pb", "Zn", "Cu"):
        F2[pos[e]] = [f32(1.0)] * n
    if case["flags"] & 2 and not case["flags"] & 4:
        for e in ("Sn", "Sb", "Pd"):
            F1[pos[e]] = [f32(1.0)] * n
            F2[pos[e]] = [f32(1.0)] * n
    out = ""
    for F, tags in ((F1, t1), (F2, t2)):
        for r in range(n):
            out += tags[r] + "\t" + "".join("%.3f,\t" % float(v) for v in F[r]) + "\r"
        if F is F1:
            out += "\r\r\n\r\r\n"
    return out.encode("latin-1")


def make_case(variant_name, names, layout, flags, seed):
    rng = random.Random(seed)
    factor = {name: 0.85 + 0.3 * rng.random() for name in names}
    rich = "Fe Fe Ni Cu Cu Co Al Ti Sn Pb".split()
    samples = []
    for i, base in enumerate(rich):
        reference = {}
        for name in names:
            if rng.random() < 0.25:
                reference[name] = 0.0
            else:
                reference[name] = round(rng.uniform(0.05, 4.0), 2)
        if base in names:
            reference[base] = round(rng.uniform(46.0, 92.0), 1)
        sample = {"name": "STD-%02d" % (i + 1), "R": [], "M": []}
        for name in names:
            r = reference[name]
            m = round(r / factor[name] * (1 + 0.04 * (rng.random() - 0.5)), 2) if r else 0.0
            if rng.random() < 0.05:
                m = 0.0
            sample["R"].append("%g" % r)
            sample["M"].append("%.2f" % m)
        samples.append(sample)
    # A base element at exactly 45.0 is not rich enough for its group.
    edge = {"name": "STD-45", "R": [], "M": []}
    for name in names:
        r = 45.0 if name == "Fe" else 1.5
        edge["R"].append("%g" % r)
        edge["M"].append("%.2f" % (r * 2))
    samples.append(edge)
    return {"variant": variant_name, "layout": layout, "flags": flags, "names": names, "samples": samples}


def write_case(stem, case):
    lines = ["variant %s" % case["variant"], "layout %d" % case["layout"], "flags %d" % case["flags"],
             "names " + " ".join(case["names"])]
    for sample in case["samples"]:
        lines += ["sample " + sample["name"], "R " + " ".join(sample["R"]), "M " + " ".join(sample["M"])]
    with open(os.path.join(HERE, stem + ".in"), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    variant = GENERAL if case["variant"] == "general" else CUSTOMER
    with open(os.path.join(HERE, stem + ".expected"), "wb") as out:
        out.write(compute(variant, case))


def main():
    general = "Fe Ni Cr Mo Cu Zn Pb Sn Al Ti Co Mn V W Nb Zr Bi Se Ag Pd Sb".split()
    write_case("calfactor_general", make_case("general", general, 5, 2, 16))
    # The general variant's elements in its default order: W is unexpected here, and In, Cd,
    # Au and Pt keep default positions that other elements hold.
    customer = "Sb Sn Pd Ag Al Mo Nb Zr Bi Pb Se W Zn Cu Ni Co Fe Mn Cr V Ti".split()
    write_case("calfactor_customer", make_case("customer", customer, 4, 6, 61))


if __name__ == "__main__":
    main()
