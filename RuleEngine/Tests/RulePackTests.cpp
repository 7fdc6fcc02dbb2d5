/*
 * Checks how a rule pack is read from JSON, written back and looked up, along with the file
 * formats, release notes and findings that go with it. The decoding tests start from minimal JSON
 * fragments, which helpers edit as plain text and join into a whole pack, so a case spells out
 * little more than the part it changes. Bad packs are mostly judged by the exact error message,
 * which begins with the path to the key at fault. Round trips go from text to a pack, on to a JSON
 * value or text, and back to a pack that must equal the first. The tests share constants but no
 * changing state, so they can run in any order.
 */
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Document/JSONWriter.hpp"
#include "RuleEngine/RulePack/FileFormat.hpp"
#include "RuleEngine/RulePack/Finding.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lanternwick {
namespace {

// Callers add keys by inserting text just before the last character, so this has to end in its
// closing brace with nothing after it. It leaves out neverTouch, simulators and containers, which
// the test of optional keys counts on.
constexpr std::string_view minimalDefaults =
    R"({"watchedFolders":["~/src"],"protectedPorts":[5432],"devServerProcesses":["node"],)"
    R"("protectedProcesses":["postgres"],"buildOutputFolders":["dist"]})";

// ruleWith edits this as text and depends on its shape: every key stands right before its colon,
// the closing brace is the last character, and files is the one list. It also has no params,
// autofix or source, so those keys are added by ruleWith rather than replaced.
constexpr std::string_view minimalRule =
    R"({"id":"r1","tool":"claude","files":["~/.claude/settings.json"],"check":"parse","severity":"error",)"
    R"("title":"T","message":"M","fix":"F","added":"2026-01-01"})";

// The three lists are written out empty because a tool that lacks hookEvents, or holds null for
// leftovers, is refused.
constexpr std::string_view minimalTool =
    R"({"id":"claude","name":"Claude Code","hookEvents":[],"configFiles":[],"leftovers":[]})";

// Joins raw JSON fragments without checking them, so a test can put in a wrong value on purpose.
// The caller supplies the brackets of the tools and rules lists, usually through list(); with no
// arguments the result is a pack with neither tools nor rules.
std::string packText(std::string_view defaults = minimalDefaults, std::string_view tools = "[]",
                     std::string_view rules = "[]") {
  return std::string(R"({"schemaVersion":1,"version":"1.0.0","published":"2026-01-01","defaults":)") +
         std::string(defaults) + R"(,"tools":)" + std::string(tools) + R"(,"rules":)" + std::string(rules) + "}";
}

std::string list(std::string_view element) { return "[" + std::string(element) + "]"; }

// A rule object with one key replaced (or added); `value` empty removes the key.
std::string ruleWith(std::string_view key, std::string_view value) {
  // Works on a copy, so each call starts again from the minimal rule and changes never add up from
  // one case to the next.
  std::string rule(minimalRule);
  // The quotes and the colon belong to the search text, so "id" is found as a whole key and not as
  // letters inside a value or a longer name.
  const std::string quotedKey = "\"" + std::string(key) + "\":";
  const std::size_t at = rule.find(quotedKey);
  if (at == std::string::npos) {
    // A key the rule lacks goes in before the closing brace: params with {} makes the text end in
    // "added":"2026-01-01","params":{}}. Asking to remove a key that isn't there returns the rule
    // unchanged.
    if (!value.empty()) rule.insert(rule.size() - 1, "," + quotedKey + std::string(value));
    return rule;
  }
  // The minimal rule's values hold no commas or braces except the files list.
  std::size_t end = at + quotedKey.size();
  // The value starts right after the colon. A list ends past its first closing bracket, so it must
  // not hold another list; any other value ends at the next comma or at the rule's closing brace,
  // and that character isn't part of the value.
  if (rule[end] == '[') {
    end = rule.find(']', end) + 1;
  } else {
    end = rule.find_first_of(",}", end);
  }
  if (value.empty()) {
    std::size_t begin = at;
    // One comma has to go with the key, or the text is no longer JSON. Removing fix takes
    // "fix":"F", with the comma behind it. Removing added finds the closing brace instead, so the
    // comma in front goes and the rule ends in "fix":"F"}.
    if (rule[end] == ',') {
      ++end;
    } else {
      --begin;  // the comma before the last key
    }
    rule.erase(begin, end - begin);
  } else {
    // Keeps the key and its colon and swaps the value alone. The new text goes in as it is, so
    // texts need their own quotes, and it may even carry further keys:
    // "Error","severity":"warning" leaves a rule with severity twice.
    rule.replace(at + quotedKey.size(), end - at - quotedKey.size(), value);
  }
  return rule;
}

// Settles on decoding from text. RulePack::decode is also called with a Node further down, where a
// round trip skips the text.
std::expected<RulePack, DecodingError> decode(const std::string& text) { return RulePack::decode(text); }

TEST(RulePackDecoding, DecodesAMinimalPack) {
  auto pack = decode(packText(minimalDefaults, list(minimalTool), list(minimalRule)));
  // The streamed message is evaluated only when the check fails, which matters here: error() may
  // be called only on a result that holds no pack. The assertion also ends the test before the
  // lines below dereference a missing one.
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  EXPECT_EQ(pack->schemaVersion, 1);
  EXPECT_EQ(pack->version, "1.0.0");
  EXPECT_FALSE(pack->minAppVersion.has_value());
  EXPECT_EQ(pack->defaults.protectedPorts, (std::vector<int64_t>{5432}));
  // An assertion rather than an expectation, because rules[0] is read next and indexing an empty
  // vector is undefined.
  ASSERT_EQ(pack->rules.size(), 1u);
  EXPECT_EQ(pack->rules[0].check, CheckType::parse);
  EXPECT_EQ(pack->rules[0].severity, Severity::error);
  EXPECT_FALSE(pack->rules[0].params.has_value());
  ASSERT_EQ(pack->tools.size(), 1u);
  EXPECT_EQ(pack->tools[0].name, "Claude Code");
}

// Each case breaks one thing in a pack and compares the whole message: the path, a colon and the
// problem. List positions count from zero, as in rules[1].id, and keys are joined by dots. A key
// that holds a dot itself is put in brackets and quotes, as in aliases["a.b"], and a fault in the
// document itself is reported at "top level".
TEST(RulePackDecoding, ErrorsNameTheCodingPathOfTheOffendingKey) {
  struct Case {
    const char* name;
    std::string document;
    const char* message;
  };
  const std::string tool = std::string(minimalTool);
  // Puts one whole tool in place of the minimal one, so its faults are reported under tools[0].
  const auto toolWith = [&](std::string_view replacement) {
    return packText(minimalDefaults, list(replacement));
  };
  // With one rule the fault lies under rules[0]. Passing the minimal rule first moves the broken
  // one to rules[1], which shows that the index in the message is counted and not fixed.
  const auto rules = [&](std::string_view first, std::string_view second = {}) {
    return packText(minimalDefaults, list(minimalTool),
                    second.empty() ? list(first) : "[" + std::string(first) + "," + std::string(second) + "]");
  };
  // Adds a key to the otherwise valid defaults by inserting it before their closing brace, so the
  // added key is the one thing that can fail.
  const auto defaultsWith = [&](std::string_view extra) {
    std::string defaults(minimalDefaults);
    defaults.insert(defaults.size() - 1, "," + std::string(extra));
    return packText(defaults);
  };
  // Problems fall into a few kinds: a missing required key, a value of the wrong type, and a text
  // that is no known name. null in a required field counts as the wrong type, so a null title
  // gives "expected a string" and not "missing required key". A schema's type may be a single text
  // or a list, yet a number there is reported as "expected an array".
  const Case cases[] = {
      {"missing schema version", R"({"version":"1","published":"p","defaults":{},"tools":[],"rules":[]})",
       "schemaVersion: missing required key"},
      {"document not an object", "[1,2]", "top level: expected an object"},
      {"missing defaults", R"({"schemaVersion":1,"version":"1","published":"p","tools":[],"rules":[]})",
       "defaults: missing required key"},
      {"rule without added", rules(ruleWith("added", "")), "rules[0].added: missing required key"},
      {"rule without fix", rules(ruleWith("fix", "")), "rules[0].fix: missing required key"},
      {"second rule without id", rules(minimalRule, ruleWith("id", "")), "rules[1].id: missing required key"},
      {"null title", rules(ruleWith("title", "null")), "rules[0].title: expected a string"},
      {"files as one text", rules(ruleWith("files", R"("*.json")")), "rules[0].files: expected an array"},
      {"number among files", rules(ruleWith("files", R"(["a",7])")), "rules[0].files[1]: expected a string"},
      {"capitalised severity", rules(ruleWith("severity", R"("Error")")), "rules[0].severity: unknown value \"Error\""},
      {"underscored check", rules(ruleWith("check", R"("json_schema")")),
       "rules[0].check: unknown value \"json_schema\""},
      {"check as a number", rules(ruleWith("check", "3")), "rules[0].check: expected a string"},
      {"max lines in quotes", rules(minimalRule, ruleWith("params", R"({"maxLines":"3"})")),
       "rules[1].params.maxLines: expected an integer"},
      {"max lines with a fraction", rules(ruleWith("params", R"({"maxLines":2.5})")),
       "rules[0].params.maxLines: expected an integer"},
      {"unknown autofix", rules(ruleWith("autofix", R"("rename")")), "rules[0].autofix: unknown value \"rename\""},
      {"unknown extract mode", rules(ruleWith("params", R"({"extract":"Value"})")),
       "rules[0].params.extract: unknown value \"Value\""},
      {"params as a list", rules(ruleWith("params", "[]")), "rules[0].params: expected an object"},
      {"selectors entry not a list", rules(ruleWith("params", R"({"selectors":{"codex":"mcp"}})")),
       "rules[0].params.selectors.codex: expected an array"},
      {"alias key with a dot", rules(ruleWith("params", R"({"aliases":{"a.b":1}})")),
       "rules[0].params.aliases[\"a.b\"]: expected a string"},
      {"schema items as a list", rules(ruleWith("params", R"({"schema":{"items":[{}]}})")),
       "rules[0].params.schema.items: expected an object"},
      {"number in schema enum", rules(ruleWith("params", R"({"schema":{"enum":["a",1]}})")),
       "rules[0].params.schema.enum[1]: expected a string"},
      {"schema type as a number", rules(ruleWith("params", R"({"schema":{"type":3}})")),
       "rules[0].params.schema.type: expected an array"},
      {"schema type list with a number", rules(ruleWith("params", R"({"schema":{"type":["string",3]}})")),
       "rules[0].params.schema.type[1]: expected a string"},
      {"additional properties as text",
       rules(ruleWith("params", R"({"schema":{"properties":{"env":{"additionalProperties":"no"}}}})")),
       "rules[0].params.schema.properties.env.additionalProperties: expected an object"},
      {"nested schema min items as text",
       rules(ruleWith("params", R"({"schema":{"additionalProperties":{"items":{"minItems":"1"}}}})")),
       "rules[0].params.schema.additionalProperties.items.minItems: expected an integer"},
      {"tool without hook events", toolWith(R"({"id":"x","name":"X","configFiles":[],"leftovers":[]})"),
       "tools[0].hookEvents: missing required key"},
      {"tool with null leftovers",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"configFiles":[],"leftovers":null})"),
       "tools[0].leftovers: expected an array"},
      {"capitalised path kind",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"leftovers":[],"configFiles":[)"
                R"({"id":"a","path":"~/a","kind":"settings","scope":"global"},)"
                R"({"id":"b","path":"~/b","kind":"mcp","scope":"global"},)"
                R"({"id":"c","path":"~/c","kind":"Settings","scope":"global"}]})"),
       "tools[0].configFiles[2].kind: unknown value \"Settings\""},
      {"capitalised scope",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"configFiles":[],"leftovers":[)"
                R"({"id":"a","path":"~/a","kind":"logs","scope":"Global"}]})"),
       "tools[0].leftovers[0].scope: unknown value \"Global\""},
      {"upper-case format",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"leftovers":[],"configFiles":[)"
                R"({"id":"a","path":"~/a","kind":"mcp","scope":"global","format":"JSON"}]})"),
       "tools[0].configFiles[0].format: unknown value \"JSON\""},
      {"status file without finished",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"configFiles":[],"leftovers":[],"process":{"statusFile":)"
                R"({"path":"~/{pid}.json","statusKey":"s","working":[],"needsYou":[]}}})"),
       "tools[0].process.statusFile.finished: missing required key"},
      {"probe command not an argument vector",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"configFiles":[],"leftovers":[],)"
                R"("versionProbe":{"commands":[["x","--version"],"x -v"]}})"),
       "tools[0].versionProbe.commands[1]: expected an array"},
      {"release note without notes",
       toolWith(R"({"id":"x","name":"X","hookEvents":[],"configFiles":[],"leftovers":[],)"
                R"("releaseNotes":[{"version":"1.0.0"}]})"),
       "tools[0].releaseNotes[0].notes: missing required key"},
      {"protected ports as texts",
       packText(R"({"watchedFolders":[],"protectedPorts":["80"],)"
                R"("devServerProcesses":[],"protectedProcesses":[],)"
                R"("buildOutputFolders":[]})"),
       "defaults.protectedPorts[0]: expected an integer"},
      {"price input as text",
       defaultsWith(R"("modelPrices":[{"match":"a","name":"A","input":1,"output":2},)"
                    R"({"match":"b","name":"B","input":1,"output":2},)"
                    R"({"match":"c","name":"C","input":"3","output":2}])"),
       "defaults.modelPrices[2].input: expected a number"},
      {"never-touch without file names", defaultsWith(R"("neverTouch":{"paths":["~/.ssh"]})"),
       "defaults.neverTouch.fileNames: missing required key"},
      {"package cache risky as text", defaultsWith(R"("packageCaches":[{"id":"npm","name":"npm","risky":"yes"}])"),
       "defaults.packageCaches[0].risky: expected true or false"},
      {"environments without title",
       defaultsWith(R"("packageCaches":[{"id":"uv","name":"uv","environments":{"links":"a","packages":"b"}}])"),
       "defaults.packageCaches[0].environments.title: missing required key"},
      {"containers without check", defaultsWith(R"("containers":{"list":["docker","ps"],"stop":[]})"),
       "defaults.containers.check: missing required key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pack = decode(c.document);
    // Must stop here when decoding succeeds, since error() on a result that holds a pack is
    // undefined. That also ends the loop, so later cases don't run; the trace names the case that
    // failed. A wrong message alone lets the loop go on.
    ASSERT_FALSE(pack.has_value());
    EXPECT_EQ(pack.error().message, c.message);
  }
}

TEST(RulePackDecoding, TextThatIsNotJSONFailsWithThePlaceOfTheProblem) {
  auto pack = decode("{\n  \"schemaVersion\": 1,\n}");
  ASSERT_FALSE(pack.has_value());
  EXPECT_TRUE(pack.error().message.starts_with("line 3, column 1: ")) << pack.error().message;
}

// An optional key given as null reads the same as one left out, while an empty object counts as
// present. The two tools differ in just this way in process, and the first two rules in params.
TEST(RulePackDecoding, OptionalKeysMayBeAbsentOrNull) {
  const std::string rule = ruleWith("versions", "null");
  auto pack = decode(std::string(R"({"schemaVersion":1,"version":"1","published":"p","minAppVersion":null,)") +
                     R"("defaults":)" + std::string(minimalDefaults) + R"(,"tools":[)" +
                     R"({"id":"a","name":"A","hookEvents":[],"configFiles":[],"leftovers":[],"process":null},)" +
                     R"({"id":"b","name":"B","hookEvents":[],"configFiles":[],"leftovers":[],"process":{}}],)" +
                     R"("rules":[)" + ruleWith("params", "null") + "," + ruleWith("params", "{}") + "," +
                     ruleWith("source", "null") + "]}");
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  EXPECT_FALSE(pack->minAppVersion.has_value());
  EXPECT_FALSE(pack->tools[0].process.has_value());
  ASSERT_TRUE(pack->tools[1].process.has_value());
  // An empty object gives a record whose fields all have their default values, so it equals one
  // built in place.
  EXPECT_EQ(*pack->tools[1].process, ProcessMatchSpec{});
  EXPECT_FALSE(pack->tools[1].process->names.has_value());  // lists stay absent, not empty
  EXPECT_FALSE(pack->rules[0].params.has_value());
  ASSERT_TRUE(pack->rules[1].params.has_value());
  EXPECT_EQ(*pack->rules[1].params, RuleParams{});
  EXPECT_FALSE(pack->rules[2].source.has_value());
  EXPECT_FALSE(pack->defaults.neverTouch.has_value());
  EXPECT_FALSE(pack->defaults.simulators.has_value());
  EXPECT_FALSE(pack->defaults.containers.has_value());
}

// Unlike the lists of a process, the paths and command of a package cache are plain lists: absent
// or null, they become empty ones. Code that reads them needs no check for presence.
TEST(RulePackDecoding, PackageCacheListsDefaultToEmpty) {
  std::string defaults(minimalDefaults);
  defaults.insert(
      defaults.size() - 1,
      R"(,"packageCaches":[{"id":"npm","name":"npm"},{"id":"pip","name":"pip","paths":null,"command":null},)"
      R"({"id":"go","name":"Go","paths":["~/go/pkg"],"command":["go","clean","-modcache"]}])");
  auto pack = decode(packText(defaults));
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  const auto& caches = *pack->defaults.packageCaches;
  ASSERT_EQ(caches.size(), 3u);
  // Covers the two ways of giving nothing: npm leaves both lists out and pip sets them to null.
  // Both must come out alike.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(caches[i].paths.empty());
    EXPECT_TRUE(caches[i].command.empty());
    // The empty lists are written out, so a cache read without them gains both keys on writing.
    // jsonText puts the keys in alphabetical order, whatever their order in the record.
    EXPECT_EQ(encodeJSON(caches[i]).jsonText(),
              "{\"command\":[],\"id\":\"" + caches[i].id + "\",\"name\":\"" + caches[i].name + "\",\"paths\":[]}");
  }
  EXPECT_EQ(caches[2].command, (std::vector<std::string>{"go", "clean", "-modcache"}));
}

// Puts a key the decoder doesn't know into the pack, defaults, neverTouch, a tool, a config file,
// a rule, params and a schema. None may cause an error, so a pack can carry keys that its reader
// has no field for.
TEST(RulePackDecoding, UnknownKeysAreIgnoredAtEveryLevel) {
  auto pack =
      decode(R"({"schemaVersion":1,"version":"1","published":"p","extra":{"x":1},)"
             R"("defaults":{"watchedFolders":[],"protectedPorts":[],"devServerProcesses":[],"protectedProcesses":[],)"
             R"("buildOutputFolders":[],"colour":"blue","neverTouch":{"paths":[],"fileNames":[],"why":1}},)"
             R"("tools":[{"id":"a","name":"A","hookEvents":[],"leftovers":[],"icon":"x.png","configFiles":[)"
             R"({"id":"p","path":"~/p","kind":"mcp","scope":"global","owner":"me"}]}],)"
             R"("rules":[{"id":"r","tool":"a","files":[],"check":"json-schema","severity":"info","title":"t",)"
             R"("message":"m","fix":"f","added":"a","author":"z","params":{"schema":{"maximum":3,"type":"object"},)"
             R"("colour":"red"}}]})");
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  const Rule& rule = pack->rules[0];
  // A schema type given as a single text is read as a list of one. Writing turns it back into the
  // plain text "object", as the expected JSON below shows.
  EXPECT_EQ(rule.params->schema->get().type, (std::vector<std::string>{"object"}));
  // Unlisted keys are lost on writing.
  EXPECT_EQ(encodeJSON(rule).jsonText(),
            R"({"added":"a","check":"json-schema","files":[],"fix":"f","id":"r","message":"m",)"
            R"("params":{"schema":{"type":"object"}},"severity":"info","title":"t","tool":"a"})");
  EXPECT_EQ(encodeJSON(pack->tools[0].configFiles[0]).jsonText(),
            R"({"id":"p","kind":"mcp","path":"~/p","scope":"global"})");
}

// When a key is repeated in one object, the last value wins and the earlier ones aren't even
// checked. ruleWith makes the repeat by passing a second key along inside the value.
TEST(RulePackDecoding, ARepeatedKeyCountsByItsLastOccurrence) {
  // "Error" with a capital would be refused by itself, so success shows that the first value was
  // never read as a severity. The tools list is empty although the rule names claude: decoding
  // doesn't check that a rule's tool exists.
  auto good = decode(packText(minimalDefaults, "[]", list(ruleWith("severity", R"("Error","severity":"warning")"))));
  ASSERT_TRUE(good.has_value()) << good.error().message;
  EXPECT_EQ(good->rules[0].severity, Severity::warning);
  // The same repeat the other way round: a good first value doesn't rescue a bad last one.
  auto bad = decode(packText(minimalDefaults, "[]", list(ruleWith("severity", R"("warning","severity":"Info")"))));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "rules[0].severity: unknown value \"Info\"");

  // Inside the pack's maps as well: an earlier value of the wrong type is overridden, not read.
  auto maps = decode(packText(minimalDefaults, "[]",
                              list(ruleWith("params", R"({"aliases":{"a":1,"b":"y","a":"x"},)"
                                                      R"("selectors":{"codex":"mcp","codex":["mcp_servers"]},)"
                                                      R"("schema":{"properties":{"p":3,"p":{"type":"string"}}}})"))));
  ASSERT_TRUE(maps.has_value()) << maps.error().message;
  const RuleParams& params = *maps->rules[0].params;
  // The first "a" held a number and would have failed as a text. Its later value "x" takes its
  // place, and "b", which stood between the two, is kept.
  EXPECT_EQ(params.aliases, (TextMap<std::string>{{"a", "x"}, {"b", "y"}}));
  EXPECT_EQ(params.selectors, (TextMap<std::vector<std::string>>{{"codex", {"mcp_servers"}}}));
  EXPECT_EQ(params.schema->get().properties->at("p")->type, (std::vector<std::string>{"string"}));
  // Here the wrong type comes last, so it counts and is reported. The path is written aliases.a,
  // without brackets, because the key holds no dot.
  auto badMap = decode(packText(minimalDefaults, "[]", list(ruleWith("params", R"({"aliases":{"a":"x","a":1}})"))));
  ASSERT_FALSE(badMap.has_value());
  EXPECT_EQ(badMap.error().message, "rules[0].params.aliases.a: expected a string");
}

// Integers are judged by value and not by how they are written: -4e18 is whole and fits in 64
// signed bits, so it is accepted, while 2.5 in the table above is refused.
TEST(RulePackDecoding, IntegersReadAcrossTheSixtyFourBitRange) {
  auto pack = decode(
      packText(minimalDefaults, "[]", list(ruleWith("params", R"({"maxBytes":1000000000000000,"maxLines":-4e18})"))));
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  EXPECT_EQ(pack->rules[0].params->maxBytes, int64_t{1000000000000000});
  EXPECT_EQ(pack->rules[0].params->maxLines, int64_t{-4000000000000000000});
  // Reads the written value back without going through text, so this checks the encoder and the
  // decoder alone.
  auto back = RulePack::decode(Node{pack->jsonValue(), {}});
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, *pack);

  // The largest signed 64-bit integer is about 9.22e18, so 1e19 doesn't fit. It has to fail, as
  // cutting it down or wrapping it would quietly give the rule another limit.
  auto tooLarge = decode(packText(minimalDefaults, "[]", list(ruleWith("params", R"({"maxBytes":1e19})"))));
  ASSERT_FALSE(tooLarge.has_value());
  EXPECT_EQ(tooLarge.error().message, "rules[0].params.maxBytes: expected an integer");
}

TEST(RulePackDecoding, EnumerationTextsReadExactly) {
  // Walks the list of check types, so one that is added there is tested without a change here. It
  // proves that both directions agree, not that the text is right; the expectations below pin some
  // of the texts.
  for (CheckType check : allCheckTypes) {
    SCOPED_TRACE(std::string(toText(check)));
    EXPECT_EQ(enumFromText<CheckType>(toText(check)), check);
  }
  EXPECT_EQ(toText(CheckType::jsonSchema), "json-schema");
  EXPECT_EQ(toText(CheckType::duplicateAcrossTools), "duplicate-across-tools");
  // Names are neither trimmed nor matched without regard to case: a leading space, or ERROR for
  // error, gives no value. Spelling differs between the enumerations too, with hyphens in
  // rename-key and a capital inside appState.
  EXPECT_EQ(enumFromText<CheckType>(" parse"), std::nullopt);
  EXPECT_EQ(enumFromText<Severity>("error"), Severity::error);
  EXPECT_EQ(enumFromText<Severity>("ERROR"), std::nullopt);
  EXPECT_EQ(enumFromText<AutoFix>("rename-key"), AutoFix::renameKey);
  EXPECT_EQ(enumFromText<ExtractMode>("command"), ExtractMode::command);
  EXPECT_EQ(enumFromText<PathKind>("appState"), PathKind::appState);
  EXPECT_EQ(enumFromText<PathKind>("appstate"), std::nullopt);
  EXPECT_EQ(enumFromText<PathScope>("managed"), PathScope::managed);
  EXPECT_EQ(enumFromText<FileFormat>("directory"), FileFormat::directory);
}

// A pack that uses every record and every optional field.
constexpr std::string_view richPack = R"pack({
  "schemaVersion": 1, "version": "2.3.0", "published": "2026-03-01", "minAppVersion": "1.2.0",
  "defaults": {
    "watchedFolders": ["~/src", "~/Projects"], "protectedPorts": [22, 5432],
    "devServerProcesses": ["node", "vite"], "protectedProcesses": ["postgres"],
    "buildOutputFolders": ["dist", ".next"], "protectedPathPrefixes": ["/usr/sbin/"],
    "packageCaches": [{"id": "uv", "name": "uv", "paths": ["~/.cache/uv"], "command": ["uv", "cache", "clean"],
      "note": "n", "source": "s", "trash": true, "category": "devTools", "risky": false,
      "blockIfRunning": ["uv"], "sizeCommand": ["uv", "cache", "size"], "sizePattern": "(\\d+)",
      "busyNote": "busy", "environments": {"links": "~/.local/bin", "packages": "~/.local/share/uv/tools",
      "title": "uv tools", "note": "e"}}],
    "modelPrices": [{"match": "opus", "name": "Opus", "input": 15, "output": 75, "cacheRead": 1.5,
      "cacheWrite": 18.75, "cacheWriteLong": 30}, {"match": "haiku", "name": "Haiku", "input": 0.8, "output": 4}],
    "pricesChecked": "March 2026",
    "neverTouch": {"paths": ["~/.ssh", "/etc"], "fileNames": ["*.pem", ".env"]},
    "simulators": {"runtimes": ["simctl", "runtime", "list", "-j"], "deleteRuntime": ["simctl", "runtime", "delete", "{id}"],
      "devices": ["simctl", "list", "-j"], "deleteUnavailable": ["simctl", "delete", "unavailable"],
      "blockIfRunning": ["Simulator"], "source": "s"},
    "containers": {"list": ["docker", "ps"], "stop": ["docker", "stop", "{id}"], "check": ["docker", "inspect", "{id}"],
      "createdFormat": "yyyy-MM-dd", "source": "s"}
  },
  "tools": [{
    "id": "claude", "name": "Claude Code", "docs": "https://example.invalid/docs",
    "versionProbe": {"commands": [["claude", "--version"]], "appBundles": ["/Applications/C.app"], "pattern": "(\\S+)"},
    "process": {"names": ["claude"], "pathPrefixes": ["~/.claude/local"], "argumentContains": ["claude-code"],
      "environment": ["CLAUDECODE"], "pidVariable": "CLAUDE_PID", "helperCommands": ["claude mcp"],
      "statusFile": {"path": "~/.claude/status/{pid}.json", "pidKey": "pid", "statusKey": "state",
        "updatedKey": "at", "working": ["busy"], "needsYou": ["ask"], "finished": ["done"], "helper": ["bg"],
        "note": "n", "source": "s"}},
    "hookEvents": ["PreToolUse", "Stop"],
    "inventory": {"mcpServers": ["mcpServers"], "hookEvents": ["hooks"], "hookCommands": "[*].hooks[*].command"},
    "configFiles": [{"id": "claude-settings", "path": "~/.claude/settings.json", "kind": "settings", "scope": "global",
      "format": "json", "note": "n", "source": "s"}],
    "leftovers": [{"id": "claude-projects", "path": "~/.claude/projects", "kind": "transcripts", "scope": "global",
      "sampleFiles": "*/*.jsonl", "cwdPattern": "\"cwd\":\"([^\"]+)\"", "companionFolder": true}],
    "presence": ["~/.claude"],
    "releaseNotes": [{"version": "1.0.0", "notes": ["first"], "source": "s"}]
  }],
  "rules": [{
    "id": "claude-schema", "tool": "claude", "versions": ">=1.0.0", "files": ["~/.claude/settings.json"],
    "check": "json-schema",
    "params": {"select": "$", "schema": {"type": ["object", "null"], "properties": {"model": {"type": "string",
      "enum": ["a", "b"], "minLength": 1, "pattern": "^[a-z]"}}, "required": ["model"],
      "additionalProperties": {"items": {"type": "string"}, "minItems": 2}, "message": "m",
      "dependentRequired": {"b": ["c"], "a": ["c", "d"]}},
      "keys": ["old"], "from": "a", "to": "b", "allowed": ["x"], "allowedFrom": "hookEvents", "ignoreKeys": ["y"],
      "aliases": {"z": "x"}, "extract": "command", "relativeTo": "file", "pattern": "p", "caseInsensitive": true,
      "onlyGitTracked": false, "skipGitTracked": true, "maxLines": 100, "maxBytes": 4096,
      "selectors": {"codex": ["mcp_servers"], "claude": ["mcpServers"]}, "compare": ["command"],
      "pair": ["CLAUDE.md", "AGENTS.md"], "linkedIf": ["@AGENTS.md"],
      "skipBeside": [".claude-plugin/plugin.json"]},
    "severity": "warning", "title": "t", "message": "m", "fix": "f", "source": "s", "added": "1.0.0",
    "changedIn": "1.2.0", "autofix": "rename-key"
  }]
})pack";

// Goes from text to pack to value to pack. Comparing the two packs shows up a field that the
// encoder loses, but not one that the decoder drops, since then both packs would lack it. The
// checks on single fields just below read a few values directly for that reason.
TEST(RulePackDecoding, DecodeEncodeDecodeGivesAnEqualPack) {
  auto pack = RulePack::decode(richPack);
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  // The second price gives no cacheRead, and it must stay absent instead of turning into 0, which
  // would read as a price of nothing.
  EXPECT_EQ(pack->defaults.modelPrices->at(1).cacheRead, std::nullopt);
  EXPECT_EQ(pack->tools[0].leftovers[0].companionFolder, true);
  EXPECT_EQ(pack->rules[0].params->maxBytes, 4096);
  EXPECT_EQ(pack->rules[0].params->schema->get().properties->at("model")->pattern->text, "^[a-z]");

  const Value written = pack->jsonValue();
  auto again = RulePack::decode(Node{written, {}});
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(*again, *pack);
  // Writing the second pack must give the same text too, so reading and writing again changes
  // nothing.
  EXPECT_EQ(again->jsonValue().jsonText(), written.jsonText());

  // Required fields are written first-to-last in record order.
  const Value::Members top = *written.objectMembers();
  // The members of the value keep the order of the record's fields, with minAppVersion in its
  // place between published and defaults. Only jsonText sorts them, so the order has to be checked
  // on the members.
  std::vector<std::string> keys;
  for (const Member& member : top) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "version", "published", "minAppVersion", "defaults",
                                            "tools", "rules"}));
}

// Unlike the test above, this one goes through real text, so escaping, number formatting and both
// layouts take part.
TEST(RulePackDecoding, WrittenTextReadsBackAsAnEqualPack) {
  auto pack = RulePack::decode(richPack);
  ASSERT_TRUE(pack.has_value()) << pack.error().message;
  RulePack edited = *pack;
  // Holds what JSON has to escape, namely a quote, a backslash, a line feed, a tab and the control
  // character 7, followed by a two-byte and a four-byte UTF-8 character. The space after \x07
  // keeps it apart from what follows.
  edited.rules[0].title = "Quote \" backslash \\ line\nfeed tab\t bell\x07 \xC3\xA9 \xF0\x9F\x8E\x89";
  // The sum is 0.30000000000000004 as a double. Written with fewer than 17 significant digits it
  // would read back as another number, and the packs would differ.
  edited.defaults.modelPrices->at(1).input = 0.1 + 0.2;  // needs every digit to read back
  for (JSONStyle style : {JSONStyle::compact, JSONStyle::pretty}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto back = RulePack::decode(writeJSON(edited.jsonValue(), style));
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, edited);
  }
}

// Compares addresses and not contents: a copied pack must point to the same schema object and the
// same compiled pattern. Equal but separate objects would fail here.
TEST(RulePackDecoding, CopiesShareTheSchemaInsteadOfCopyingIt) {
  auto pack = RulePack::decode(richPack);
  ASSERT_TRUE(pack.has_value());
  const RulePack copy = *pack;
  EXPECT_EQ(&copy.rules[0].params->schema->get(), &pack->rules[0].params->schema->get());
  const Schema& schema = pack->rules[0].params->schema->get();
  const Schema& model = schema.properties->at("model").get();
  // Both must be present before their addresses are compared, since two null pointers are equal
  // and would pass without showing anything.
  ASSERT_TRUE(model.pattern && model.pattern->regex);
  EXPECT_EQ(model.pattern->regex.get(),
            copy.rules[0].params->schema->get().properties->at("model")->pattern->regex.get());
}

// Builds the pack directly, without decoding, so duplicate ids reach the lookup. Where an id
// occurs twice the earlier entry is returned, and an id that isn't there gives null.
TEST(RulePackLookup, ToolAndRuleReturnTheFirstOfDuplicates) {
  RulePack pack;
  pack.tools = {ToolSpec{.id = "claude", .name = "first"}, ToolSpec{.id = "claude", .name = "second"},
                ToolSpec{.id = "codex", .name = "Codex"}};
  pack.rules = {Rule{.id = "r1", .title = "first"}, Rule{.id = "r2"}, Rule{.id = "r1", .title = "second"}};
  ASSERT_NE(pack.tool("claude"), nullptr);
  EXPECT_EQ(pack.tool("claude")->name, "first");
  EXPECT_EQ(pack.tool("Claude"), nullptr);  // ids compare exactly
  EXPECT_EQ(pack.tool(""), nullptr);
  pack.tools.push_back(ToolSpec{.id = "caf\xC3\xA9", .name = "composed"});
  // The stored id spells é as one code point, C3 A9, and this one as e followed by a combining
  // accent, CC 81. The bytes differ but the text is equivalent, so a plain byte comparison would
  // miss it. Case still counts, as "Claude" shows above.
  ASSERT_NE(pack.tool("cafe\xCC\x81"), nullptr);  // canonically equivalent ids are one id
  EXPECT_EQ(pack.tool("cafe\xCC\x81")->name, "composed");
  ASSERT_NE(pack.rule("r1"), nullptr);
  EXPECT_EQ(pack.rule("r1")->title, "first");
  EXPECT_EQ(pack.rule("R1"), nullptr);
  EXPECT_EQ(pack.rule("r3"), nullptr);
}

// The last ending alone decides, whatever its case: README.md.bak is text, and so is a.json5,
// because .json has to close the path. A path with no known ending, or an empty one, falls back to
// text.
TEST(FileFormat, DetectsTheFormatFromTheEndingOfThePath) {
  struct Case {
    const char* path;
    FileFormat format;
  };
  const Case cases[] = {
      {"/p/settings.json", FileFormat::json},
      {"/p/SETTINGS.JSON", FileFormat::json},
      {".json", FileFormat::json},
      {"/p/a.jsonc", FileFormat::jsonc},
      {"/p/config.toml", FileFormat::toml},
      {"/p/rules/x.mdc", FileFormat::mdc},
      {"/p/CLAUDE.MD", FileFormat::markdown},
      {"/p/notes.markdown", FileFormat::markdown},
      {"/p/README.md.bak", FileFormat::text},
      {"/p/Makefile", FileFormat::text},
      {"/p/a.json5", FileFormat::text},
      {"/p/a.yaml", FileFormat::text},
      {"", FileFormat::text},
      // Endings are compared lowered: non-ASCII before them changes nothing,
      // and the Kelvin sign lowers to "k".
      {"/p/\u00c9t\u00e9/\u0130NFO.MD", FileFormat::markdown},
      {"/p/a.MAR\u212ADOWN", FileFormat::markdown},
      {"/p/a.m\u00e4rkdown", FileFormat::text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The Kelvin sign takes three bytes in UTF-8 and the k it lowers to takes one. An ending
    // measured in bytes on the original path would therefore miss .markdown, so the comparison
    // must use the lowered text.
    EXPECT_EQ(detectFileFormat(c.path), c.format);
  }
}

// Adds the source after a slash where there is one, so that two notes of equal version can be told
// apart: "1.2/a" and "1.2.0/b" show which came first.
std::vector<std::string> versionsOf(const std::vector<ReleaseNote>& notes) {
  std::vector<std::string> versions;
  for (const ReleaseNote& note : notes) versions.push_back(note.version + (note.source ? "/" + *note.source : ""));
  return versions;
}

// The range leaves out the earlier version and takes in the later one. From 1.2.0 to 1.4.0, the
// notes for 1.2.0-beta and 1.2.0 fall out, 1.3.0 and 1.4.0 stay, 1.4.0-rc.1 stays because a
// prerelease comes before its release, and 1.5.0 is too new.
TEST(ReleaseNote, BetweenKeepsNotesAfterTheEarlierUpToTheLaterOldestFirst) {
  const auto note = [](std::string version, std::optional<std::string> source = std::nullopt) {
    return ReleaseNote{std::move(version), {"changed"}, std::move(source)};
  };
  // Dereferences the result unchecked, so it may only be given text that parses. The note "soon"
  // can go in the table because it is a plain string there.
  const auto v = [](std::string_view text) {
    return *SemVer::parse(text);
  };
  struct Case {
    const char* name;
    std::vector<ReleaseNote> notes;
    std::optional<SemVer> earlier;
    SemVer later;
    std::vector<std::string> expected;
  };
  // Some results are easy to get wrong. Without an earlier version there are no notes at all,
  // rather than every note up to the later one. beta.10 ranks above beta.3 because the numbers are
  // compared as numbers. 1.2 equals 1.2.0, so those two notes keep their order in the pack while
  // 1.1.0 moves ahead of them.
  const Case cases[] = {
      {"the example range",
       {note("1.2.0-beta"), note("1.2.0"), note("1.3.0"), note("1.4.0-rc.1"), note("1.4.0"), note("1.5.0")},
       v("1.2.0"),
       v("1.4.0"),
       {"1.3.0", "1.4.0-rc.1", "1.4.0"}},
      {"later is a prerelease",
       {note("2.0.0"), note("2.0.0-beta.3"), note("2.0.0-beta.10")},
       v("1.0.0"),
       v("2.0.0-beta.3"),
       {"2.0.0-beta.3"}},
      {"no earlier version", {note("0.1.0"), note("1.0.0")}, std::nullopt, v("9.0.0"), {}},
      {"earlier excluded, later included", {note("1.0.0"), note("1.1.0")}, v("1.0.0"), v("1.1.0"), {"1.1.0"}},
      {"prereleases around the earlier version",
       {note("1.0.0-rc.1"), note("1.0.1-rc.1")},
       v("1.0.0"),
       v("2.0.0"),
       {"1.0.1-rc.1"}},
      {"unparsable versions skipped", {note("soon"), note("1.1.0")}, v("1.0.0"), v("2.0.0"), {"1.1.0"}},
      {"newest first comes back oldest first",
       {note("1.3.0"), note("1.2.0"), note("1.1.0")},
       v("1.0.0"),
       v("2.0.0"),
       {"1.1.0", "1.2.0", "1.3.0"}},
      {"equal versions keep pack order",
       {note("1.2", "a"), note("1.1.0"), note("1.2.0", "b")},
       v("1.0.0"),
       v("2.0.0"),
       {"1.1.0", "1.2/a", "1.2.0/b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(versionsOf(ReleaseNote::between(c.notes, c.earlier, c.later)), c.expected);
  }
}

// Puts the fields that the tests vary first and gives column and message defaults, so a case about
// order can leave them out.
Finding finding(Severity severity, std::string path, int64_t line, std::string ruleID, int64_t column = 1,
                std::string message = "m") {
  // source and changedIn aren't set and so stay absent, which the test of the JSON form relies on.
  return Finding{.ruleID = std::move(ruleID),
                 .tool = "claude",
                 .severity = severity,
                 .title = "t",
                 .path = std::move(path),
                 .line = line,
                 .column = column,
                 .message = std::move(message),
                 .fix = "f"};
}

TEST(Finding, IdentityIsRulePathLineAndColumn) {
  const Finding a = finding(Severity::error, "/p/a.json", 3, "r1", 7, "one");
  const Finding b = finding(Severity::error, "/p/a.json", 3, "r1", 7, "two");
  EXPECT_EQ(a.id(), "r1|/p/a.json|3|7");
  // The two differ in their message alone, so they share an id and yet aren't equal. Code that
  // tells findings apart by id treats them as one.
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
  // Equal findings must have equal hashes for hashed containers to work. Nothing is asked of a and
  // b here, since unequal values may share a hash or not.
  EXPECT_EQ(std::hash<Finding>{}(a), std::hash<Finding>{}(Finding(a)));
  EXPECT_EQ(finding(Severity::info, "a|b", 1, "x|y", 2).id(), "x|y|a|b|1|2");  // nothing escaped
}

TEST(Finding, JSONFormLeavesAbsentOptionalFieldsOut) {
  Finding plain = finding(Severity::warning, "/p/a.json", 3, "r1", 7);
  const Value written = encodeJSON(plain);
  // Nine is the number of fields that are always written. source and changedIn are left out when
  // absent, not written as null, and setting both below makes eleven.
  EXPECT_EQ(written.objectMembers()->size(), 9u);
  EXPECT_EQ(written.jsonText(), R"({"column":7,"fix":"f","line":3,"message":"m","path":"/p/a.json","ruleID":"r1",)"
                                R"("severity":"warning","title":"t","tool":"claude"})");

  Finding full = plain;
  full.source = "https://example.invalid";
  full.changedIn = "1.2.0";
  const Value fullJSON = encodeJSON(full);
  EXPECT_EQ(fullJSON.objectMembers()->size(), 11u);
  // The first member is ruleID, as in the record, although the text form above starts with column
  // because its keys are sorted.
  EXPECT_EQ(fullJSON.objectMembers()->front().key(), "ruleID");
  auto back = decodeJSON<Finding>(Node{fullJSON, {}});
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, full);

  auto broken = decodeJSON<Finding>(*JSONParser{}.parse(
      R"({"ruleID":"r","tool":"t","severity":"fatal","title":"t","path":"p","line":1,"column":1,"message":"m","fix":"f"})"));
  ASSERT_FALSE(broken.has_value());
  // The finding is the document itself here, so the path is just the key, with no rules[0] or
  // similar in front.
  EXPECT_EQ(broken.error().message, "severity: unknown value \"fatal\"");
}

TEST(Finding, OrderIsSeverityPathLineRuleIDAndStable) {
  // Sorting by severity relies on the order in which the enumerators are declared. Moving one
  // would change the order of findings, so the two comparisons pin it.
  EXPECT_LT(Severity::error, Severity::warning);
  EXPECT_LT(Severity::warning, Severity::info);
  std::vector<Finding> findings = {
      finding(Severity::warning, "a.json", 2, "w"),
      finding(Severity::info, "a.json", 1, "i"),
      finding(Severity::error, "b.json", 9, "z", 1, "first"),
      finding(Severity::error, "b.json", 9, "a"),
      finding(Severity::error, "b.json", 2, "z"),
      finding(Severity::error, "a.json", 50, "z"),
      finding(Severity::error, "b.json", 9, "z", 30, "second"),  // differs only in column and message
      finding(Severity::error, "B.json", 100, "z"),
  };
  sortFindings(findings);
  std::vector<std::string> order;
  for (const Finding& f : findings)
    order.push_back(f.path + ":" + std::to_string(f.line) + ":" + f.ruleID + ":" + f.message);
  EXPECT_EQ(order, (std::vector<std::string>{"B.json:100:z:m", "a.json:50:z:m", "b.json:2:z:m", "b.json:9:a:m",
                                             "b.json:9:z:first", "b.json:9:z:second", "a.json:2:w:m", "a.json:1:i:m"}));
}

}  // namespace
}  // namespace lanternwick
