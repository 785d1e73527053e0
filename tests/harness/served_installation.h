#pragma once
// The installation that the shipped sshd fragment (serve/kelvo002-sshd.conf)
// names under /usr/local, laid out in a scratch folder from links to the
// programs just built and to the session scripts in the source tree, with
// the fragment's two Match blocks rewritten to point at it: the reader's
// issue folder, appform's spool and the server's authorized_keys file.
// Nothing else in the blocks changes, so a server given them behaves as the
// publisher's does.
#include <filesystem>
#include <string>

namespace harness {

struct InstallationSources {
  std::filesystem::path reader;      // the kelvo002 binary
  std::filesystem::path appform;     // the appform binary
  std::filesystem::path serve;       // the source tree's serve/ folder
  std::filesystem::path serverKeys;  // the authorized_keys file the server trusts
};

struct ServedInstallation {
  std::filesystem::path prefix;  // stands for /usr/local
  std::filesystem::path issue;   // the reader's issue folder, empty: the caller puts the articles in
  std::filesystem::path spool;   // appform's spool folder
  std::string readerBlock;       // the body of "Match User kelvo"
  std::string appformBlock;      // the body of "Match User appform"
};

// Lays the installation out under `root`, which must exist. Throws when the
// fragment no longer has a block or a path that is rewritten.
ServedInstallation InstallForSsh(const std::filesystem::path& root, const InstallationSources& sources);

}  // namespace harness
