/*
 * Gives tests a scratch folder set up with the name \"appform\" and two helpers that move whole
 * files as raw bytes.
 */
#pragma once
// A fresh directory per test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/harness/scratch_folder.h"

namespace appform::testing {

class TempDirectory : public harness::ScratchFolder {
 public:
  TempDirectory() : ScratchFolder("appform") {}
};

// Binary mode keeps CR LF as stored. A file that cannot be opened reads as an empty string.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace appform::testing
