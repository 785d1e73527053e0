/*
 * Builds the folder tree first, then the two sshd blocks whose paths are rewritten to lie in it.
 * MatchBlockBody cuts each block out of the fragment and ReplaceEvery swaps its paths; both throw
 * when their text is not found, so a fragment that cannot be read also ends in an exception.
 */
#include "served_installation.h"

#include <fstream>
#include <iterator>

#include "ssh_server.h"

namespace harness {

namespace fs = std::filesystem;

ServedInstallation InstallForSsh(const fs::path& root, const InstallationSources& sources) {
  ServedInstallation installed;
  installed.prefix = root / "prefix";
  installed.issue = installed.prefix / "share/kelvo002/sample-issue";
  installed.spool = root / "spool";
  fs::create_directories(installed.prefix / "bin");
  fs::create_directories(installed.prefix / "libexec/kelvo002");
  fs::create_directories(installed.issue);
  fs::create_directories(installed.spool);
  // A link's target is stored as given, so a relative source would be looked up from the link's
  // own folder. A link that already exists makes this throw, so `root` has to be fresh.
  fs::create_symlink(sources.reader, installed.prefix / "bin/kelvo002");
  fs::create_symlink(sources.appform, installed.prefix / "bin/appform");
  for (const char* script : {"reader-session", "appform-session"}) {
    fs::create_symlink(sources.serve / script, installed.prefix / "libexec/kelvo002" / script);
  }

  std::ifstream in(sources.serve / "kelvo002-sshd.conf", std::ios::binary);
  const std::string fragment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto local = [&](std::string body) {
    body = ReplaceEvery(body, "/usr/local/", installed.prefix.string() + "/");
    return ReplaceEvery(body, "/etc/ssh/kelvo002_authorized_keys", sources.serverKeys.string());
  };
  installed.readerBlock = local(MatchBlockBody(fragment, "Match User kelvo"));
  // Kept out of `local`, which both blocks go through: ReplaceEvery would throw for a reader block
  // that does not name the spool.
  installed.appformBlock =
      ReplaceEvery(local(MatchBlockBody(fragment, "Match User appform")), "/var/spool/appform", installed.spool.string());
  return installed;
}

}  // namespace harness
