/*
 * Checks how a process's argument list becomes a short label, and how a path is cut to its last
 * component. Tables pair argument lists with the labels they must give: withArguments wraps a list
 * in a ProcessRecord, CommandLabel::label reads it, and the result is compared as text. No process
 * is started, so the outcome rests on the given strings alone.
 */
#include "LanternwickKit/System/CommandLabel.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

// The name shows up only when the arguments offer nothing: an empty list yields "postgres" in the
// first table, and three empty strings yield the default "proc" further down. No expectation looks
// at the two ids.
ProcessRecord withArguments(std::vector<std::string> arguments, std::string name = "proc") {
  ProcessRecord record;
  record.pid = 42;
  record.ppid = 1;
  record.name = std::move(name);
  record.arguments = std::move(arguments);
  return record;
}

TEST(CommandLabel, LabelsTheDocumentedCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    std::string label;
  };
  // A script under node_modules is named after its package:
  // "/app/node_modules/@scope/cli/bin/run.js" followed by "dev" gives "@scope/cli dev", with the
  // scope kept and "run.js" dropped. At most one further word is shown, so "npm run dev" ends at
  // "run".
  const Case cases[] = {
      {{}, "postgres"},
      {{"/usr/local/bin/vite", "--port", "5173"}, "vite"},
      {{"next", "dev"}, "next dev"},
      {{"npm", "run", "dev"}, "npm run"},
      {{"node", "server.js"}, "server"},
      {{"node", "/app/node_modules/.bin/vite"}, "vite"},
      {{"node", "/app/node_modules/@scope/cli/bin/run.js", "dev"}, "@scope/cli dev"},
      {{"node", "--require", "ts-node/register", "src/index.ts"}, "index"},
      {{"python3.12", "-m", "http.server", "8000"}, "http.server"},
      {{"python", "-m", "flask", "run"}, "flask run"},
      {{"ruby", "bin/rails", "server"}, "rails server"},
      {{"php", "-S", "localhost:8000"}, "php -S"},
      {{"bun", "run", "dev"}, "run dev"},
      {{"node", "--inspect"}, "node"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(CommandLabel::label(withArguments(c.arguments, "postgres")), c.label);
  }
}

TEST(CommandLabel, RecognisesInterpretersByNameVersionAndSuffix) {
  struct Case {
    std::vector<std::string> arguments;
    std::string label;
  };
  // Options that take a value must take it along when skipped. In "node -r dotenv/config --loader
  // tsx app.cjs watch" both pairs are passed over, which leaves app.cjs as the script and "watch"
  // as the word after it; otherwise "dotenv/config" would pass for the script.
  const Case cases[] = {
      {{"/usr/bin/node18", "app.mjs"}, "app"},  // digits after an interpreter's name
      {{"/usr/bin/Python3", "manage.py", "runserver"}, "manage"},
      {{"/usr/bin/python3.12", "-u", "-m"}, "python3.12"},  // a trailing "-m" is skipped
      {{"nodejs", "server.js"}, "nodejs"},                  // letters after the name: not an interpreter
      {{"node", "-r", "dotenv/config", "--loader", "tsx", "app.cjs", "watch"}, "app watch"},
      {{"node", "-I", "lib", "bin.py.ts"}, "bin.py"},  // one suffix at most
      {{"node", "/a/node_modules/left-pad/index.js"}, "left-pad"},
      {{"node", "/a/node_modules/x/node_modules"}, "x"},
      {{"node", "/a/node_modules"}, "node_modules"},
      {{"node", "/a/node_modules/.bin"}, ".bin"},
      {{"php8.2", "artisan", "serve"}, "artisan serve"},
      {{"php8.2", "-d", "x=1", "-S", "0.0.0.0:80"}, "php -S"},
  };
  for (const Case& c : cases) {
    // front() needs at least one argument, so a case with an empty list can't go in this table;
    // the first test, which builds its trace in a loop, holds that one.
    SCOPED_TRACE(c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    EXPECT_EQ(CommandLabel::label(withArguments(c.arguments)), c.label);
  }
}

// Inline code may hold anything, a token included: the label names the option.
TEST(CommandLabel, NeverShowsInlineCodeOrLeftoverEmptyArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string label;
  };
  // The interpreter keeps its version here, as in "python3.12 -c". The same option letter can mean
  // different things: -r introduces code for php but a module for node, so the choice depends on
  // the interpreter as well as the option.
  const Case cases[] = {
      {{"python3", "-c", "import os\nKEY='sk-live-123'\nserve()"}, "python3 -c"},
      {{"/usr/bin/python3.12", "-u", "-c", "print(1)"}, "python3.12 -c"},
      {{"node", "-e", "require('http').createServer().listen(3000)"}, "node -e"},
      {{"node", "--eval", "x"}, "node --eval"},
      {{"node18", "-p", "x"}, "node18 -p"},
      {{"bun", "--print", "x"}, "bun --print"},
      {{"ruby", "-e", "x"}, "ruby -e"},
      {{"perl", "-E", "x"}, "perl -E"},
      {{"php", "-r", "x"}, "php -r"},
      {{"deno", "eval", "x"}, "deno eval"},
      {{"node", "-r", "dotenv/config", "server.js"}, "server"},  // node's -r loads a module
      {{"python3", "-c"}, "python3"},                            // nothing inline
      {{"vite", "", "", ""}, "vite"},                            // renamed itself
      {{"node", "server.js", "", ""}, "server"},
      {{"", "", ""}, "proc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    EXPECT_EQ(CommandLabel::label(withArguments(c.arguments)), c.label);
  }
}

TEST(CommandLabel, KeepsAProgramNameWithASpaceWhole) {
  // Arguments arrive already separated, so a space inside the first one belongs to the program's
  // name and must not split it.
  EXPECT_EQ(CommandLabel::label(withArguments({"/Applications/My App/Helper Server", "dev"})), "Helper Server");
  EXPECT_EQ(CommandLabel::label(withArguments({"postgres: checkpointer"})), "postgres: checkpointer");
}

TEST(CommandLabel, TakesTheLastNonEmptyPathComponent) {
  EXPECT_EQ(CommandLabel::lastComponent(""), "");
  // A path made only of slashes has no component to give and comes back unchanged.
  EXPECT_EQ(CommandLabel::lastComponent("/"), "/");
  EXPECT_EQ(CommandLabel::lastComponent("//"), "//");
  EXPECT_EQ(CommandLabel::lastComponent("/usr/local/bin/"), "bin");
  EXPECT_EQ(CommandLabel::lastComponent("vite"), "vite");
}

}  // namespace
}  // namespace lanternwick
