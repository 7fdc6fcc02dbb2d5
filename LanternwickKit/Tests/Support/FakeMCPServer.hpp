#pragma once

// A stand-in MCP server that speaks JSON-RPC over standard input and output,
// written as a shell script into a folder of the test's. Its first argument
// says how it behaves, its second how many seconds it sleeps before it reads
// anything (a slow start):
//
//   ok               answers "initialize" (id written with a space), then
//                    "tools/list" with three tools, and ends when its input closes
//   log-first        writes a log line before its answer
//   log-json-first   writes a log notification and a JSON log line, both
//                    holding "id":1, before its answer
//   crlf             ends its answer with a carriage return and a line feed
//   where            gives its working folder as its version
//   no-tools         never answers "tools/list"
//   grandchild       leaves a helper process running in its group
//   escape           leaves a helper running in a session of its own (its
//                    pid in $FAKE_PID_FILE.helper), out of the group's reach
//   env              writes the environment it started with to $FAKE_ENV_FILE
//   ignore-term      answers, but ignores SIGTERM, as does its helper
//   exit-silently    exits at once without a word
//   exit-with-error  writes two lines to standard error (the last holding a
//                    token) and exits
//   exit-with-arguments writes "got:" and its third and later arguments to
//                    standard error, and exits
//   exit-with-tricks writes a line to standard error holding an escape
//                    sequence, a right-to-left override and $FAKE_SECRET, and exits
//   silent           never answers
//   answer-on-stderr writes its answer to standard error and keeps running
//   not-mcp          answers with a result that is not an object
//   refuse           answers with a JSON-RPC error: "Unsupported protocol version"
//   flood            writes log lines without end and never answers
//   flood-line       writes one line without end and never answers
//
// Its name is $FAKE_NAME when set, else "fake"; its version "1.2.3". When
// $FAKE_PID_FILE is set it writes its process id there first.

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace lanternwick {

inline constexpr const char* fakeMCPServerScript = R"SCRIPT(#!/bin/sh
mode=${1:-ok}
if [ -n "$FAKE_PID_FILE" ]; then echo $$ > "$FAKE_PID_FILE"; fi
if [ -n "$2" ]; then sleep "$2"; fi
case $mode in
  exit-silently) exit 3 ;;
  exit-with-error) printf 'starting up\nboom: the key sk-live1234567890abcdef was refused\n' >&2; exit 1 ;;
  silent) exec sleep 30 ;;
  exit-with-arguments) shift 2; echo "got: $*" >&2; exit 1 ;;
  exit-with-tricks) printf 'bad \033[31mred\033[0m \342\200\256txt.exe got %s\n' "$FAKE_SECRET" >&2; exit 1 ;;
esac
read -r line || exit 0
version=1.2.3
if [ "$mode" = where ]; then version=$(pwd); fi
answer='{"jsonrpc":"2.0","id": 1,"result":{"protocolVersion":"2025-06-18","serverInfo":{"name":"'"${FAKE_NAME:-fake}"'","version":"'"$version"'"}}}'
case $mode in
  answer-on-stderr) printf '%s\n' "$answer" >&2; exec sleep 30 ;;
  not-mcp) printf '%s\n' '{"jsonrpc":"2.0","id":1,"result":"hello"}'; exec cat >/dev/null ;;
  refuse) printf '%s\n' '{"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Unsupported protocol version"}}'; exec cat >/dev/null ;;
  flood) exec yes '{"jsonrpc":"2.0","method":"notifications/message","params":{"level":"debug","data":"tick"}}' ;;
  flood-line) exec tr '\000' x < /dev/zero ;;
  log-first) echo "fake server listening on stdio" ;;
  log-json-first)
    printf '%s\n' '{"jsonrpc":"2.0","method":"notifications/message","params":{"level":"info","data":{"id":1}}}'
    printf '%s\n' '{"level":"info","msg":"handling request","id":1}' ;;
  grandchild) sleep 30 & ;;
  escape) setsid sleep 30 & echo $! > "$FAKE_PID_FILE.helper" ;;
  env) tr '\000' '\n' < /proc/$$/environ > "$FAKE_ENV_FILE" ;;
  ignore-term) trap '' TERM; sleep 30 & ;;
esac
if [ "$mode" = crlf ]; then printf '%s\r\n' "$answer"; else printf '%s\n' "$answer"; fi
read -r line || exit 0
read -r line || exit 0
if [ "$mode" = no-tools ]; then exec cat >/dev/null; fi
printf '%s\n' '{"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"a"},{"name":"b"},{"name":"c"}]}}'
if [ "$mode" = ignore-term ]; then wait; fi
exec cat >/dev/null
)SCRIPT";

// Writes the server as an executable file at `path`; false when it can't.
inline bool writeFakeMCPServer(const std::string& path) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << fakeMCPServerScript;
    if (!file) return false;
  }
  return ::chmod(path.c_str(), 0755) == 0;
}

}  // namespace lanternwick
