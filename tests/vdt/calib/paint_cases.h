#pragma once
// The worked set of paint standards kept in golden/ (made by golden/make_paint_golden.py):
// one reading per line, its "Component" and its result values, and the clipboard text
// the calibration of that file must give.

#include "calfactor_cases.h"

#include <sstream>

struct PaintReading {
    std::string component;
    std::vector<float> values;
};

inline std::vector<PaintReading> loadPaintReadings()
{
    std::ifstream in(goldenPath("paint_standards.in"));
    std::vector<PaintReading> readings;
    std::string line;
    while (std::getline(in, line)) {
        const auto bar = line.find('|');
        PaintReading r{line.substr(0, bar), {}};
        std::istringstream values(line.substr(bar + 1));
        for (std::string v; values >> v;)
            r.values.push_back(std::stof(v));
        readings.push_back(std::move(r));
    }
    return readings;
}

// A paint reading of the file: results named R0, R1 ..., the component as user field
// (blanks for a reading without one).
inline SyntheticReading paintStandard(const PaintReading &p, std::uint32_t number)
{
    SyntheticReading r;
    r.number = number;
    r.modeId = STD_PAINT_MODE;
    r.userFields = {{"Operator", "Lab"}, {"Component", p.component.empty() ? "   " : p.component}};
    for (std::size_t k = 0; k < p.values.size(); ++k)
        r.results.push_back({"R" + std::to_string(k), p.values[k], 0.01f, 0.0f});
    return r;
}

inline ReadingFileBuilder paintFile(const std::vector<PaintReading> &readings)
{
    ReadingFileBuilder file(5.0f);
    std::uint32_t number = 1;
    for (const auto &p : readings)
        file.add(paintStandard(p, number++));
    return file;
}
