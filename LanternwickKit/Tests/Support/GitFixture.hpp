#pragma once

// Real git repositories in a temporary home for tests: git reads no
// configuration but the repositories' own and commits with a fixed author.

#include "LanternwickKit/System/GitService.hpp"
#include "LanternwickKit/Tests/Support/GitTestEnvironment.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lanternwick {

// A home of its own, and git told to read no configuration but the
// repositories' own, with a fixed author.
class GitFixture : public testing::Test {
 protected:
  // Writes a file with its folders and the given mode.
  static void writeFile(const std::string& path, const std::string& contents, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << contents;
    ::chmod(path.c_str(), mode);
  }

  // The output of a git command that must succeed, trimmed.
  std::string git(const std::string& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-C", folder});
    auto result = ProcessRunner::run(gitPath, arguments, std::nullopt, std::nullopt, 30);
    EXPECT_TRUE(result && result->status == 0)
        << arguments[2] << ": " << (result ? result->standardError : "not started");
    return result ? std::string(result->standardOutput.substr(0, result->standardOutput.find_last_not_of("\n") + 1))
                  : "";
  }

  void commit(const std::string& folder, const std::string& file, const std::string& text) {
    writeFile(folder + "/" + file, text);
    git(folder, {"add", "--", file});
    git(folder, {"commit", "-q", "-m", "change " + file});
  }

  // A repository "repo" with one commit on main.
  std::string makeRepository(const std::string& name = "repo") {
    std::string repository = root + "/" + name;
    std::filesystem::create_directories(repository);
    git(repository, {"init", "-q", "-b", "main"});
    commit(repository, "README", "hello\n");
    return repository;
  }

  TemporaryHome home;
  std::string root = std::filesystem::canonical(home.path()).string();
  GitTestEnvironment gitEnvironment;
  std::string gitPath = GitService::findGit().value_or("/usr/bin/git");
  GitService service;
};

}  // namespace lanternwick
