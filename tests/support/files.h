#pragma once

#include <fstream>
#include <iterator>
#include <string>

// A whole file's bytes; empty when it cannot be read.
inline std::string fileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}
