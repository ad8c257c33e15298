#pragma once
// The calibration-factor cases kept in golden/: the inputs of a computation and the
// globalCalfactors.txt it must give, worked out from the rules by golden/
// make_calfactor_golden.py. A case can be fed to the engine directly or laid out as a
// report (a reading file with one reading per sample, and the reference file).

#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/calib/calfactor_engine.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

struct CalfactorCase {
    struct Sample {
        std::string name;
        std::vector<std::string> R;
        std::vector<std::string> M;
    };
    std::string variant;
    int layout = 5;
    std::uint32_t flags = 0;
    std::vector<std::string> names;
    std::vector<Sample> samples;

    const CalfactorVariant &engineVariant() const
    {
        return variant == "customer" ? customerCalfactors() : generalCalfactors();
    }
};

inline std::string goldenPath(const std::string &file)
{
    return std::string(CALFACTOR_GOLDEN_FOLDER) + "/" + file;
}

inline CalfactorCase loadCalfactorCase(const std::string &stem)
{
    std::ifstream in(goldenPath(stem + ".in"));
    if (!in)
        throw std::runtime_error("no case " + stem);
    CalfactorCase c;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<std::string> rest;
        for (std::string w; words >> w;)
            rest.push_back(w);
        if (key == "variant")
            c.variant = rest.at(0);
        else if (key == "layout")
            c.layout = std::stoi(rest.at(0));
        else if (key == "flags")
            c.flags = std::uint32_t(std::stoul(rest.at(0)));
        else if (key == "names")
            c.names = rest;
        else if (key == "sample")
            c.samples.push_back({rest.at(0), {}, {}});
        else if (key == "R")
            c.samples.back().R = rest;
        else if (key == "M")
            c.samples.back().M = rest;
    }
    return c;
}

inline std::string goldenText(const std::string &stem)
{
    std::ifstream in(goldenPath(stem + ".expected"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The case as a report: one reading per sample in sample order, its results the case's
// names with the measured values, its user field "Sample" the sample's name.
inline std::filesystem::path writeCaseReadingFile(const CalfactorCase &c, const std::filesystem::path &path)
{
    ReadingFileBuilder file(5.0f);
    std::vector<std::uint8_t> info(300, 0);
    for (int b = 0; b < 4; ++b)
        info[84 + std::size_t(b)] = std::uint8_t(c.flags >> (8 * b));
    file.analyzerInfo(info);
    std::uint32_t number = 1;
    for (const auto &sample : c.samples) {
        SyntheticReading r;
        r.number = number++;
        r.layout = std::uint8_t(c.layout);
        r.userFields = {{"Sample", sample.name}};
        for (std::size_t k = 0; k < c.names.size(); ++k)
            r.results.push_back({c.names[k], std::stof(sample.M[k]), 0.1f, 0.0f});
        file.add(r);
    }
    return file.writeTo(path);
}

// The reference file of the case: one line per sample, every value followed by a comma.
inline void writeCaseReferenceFile(const CalfactorCase &c, const std::filesystem::path &path)
{
    std::ofstream out(path, std::ios::binary);
    for (const auto &sample : c.samples) {
        out << sample.name << ',';
        for (std::size_t k = 0; k < c.names.size(); ++k)
            out << c.names[k] << '=' << sample.R[k] << ',';
        out << "\r\n";
    }
}
