#include "LanternwickKit/Sessions/TranscriptSummary.hpp"

#include "LanternwickKit/Platform/ReferenceDate.hpp"

namespace lanternwick {
namespace {

std::optional<Date> optionalDate(const DecodingNode& node, std::string_view key) {
  std::optional<double> seconds = node.optional<double>(key);
  if (!seconds) return std::nullopt;
  return dateFromReferenceSeconds(*seconds);
}

std::optional<double> storedDate(const std::optional<Date>& date) {
  if (!date) return std::nullopt;
  return secondsSinceReferenceDate(*date);
}

}  // namespace

void decodeInto(const DecodingNode& node, UsageRow& out) {
  if (!node.expectObject()) return;
  out.day = node.required<std::string>("day");
  out.tool = node.required<std::string>("tool");
  out.model = node.required<std::string>("model");
  out.project = node.required<std::string>("project");
  out.input = node.required<int64_t>("input");
  out.output = node.required<int64_t>("output");
  out.cacheRead = node.required<int64_t>("cacheRead");
  out.cacheWrite = node.required<int64_t>("cacheWrite");
  out.cacheWriteLong = node.required<int64_t>("cacheWriteLong");
  out.messages = node.required<int64_t>("messages");
}

void decodeInto(const DecodingNode& node, SkillUse& out) {
  if (!node.expectObject()) return;
  out.count = node.required<int64_t>("count");
  out.lastUsed = optionalDate(node, "lastUsed");
}

void decodeInto(const DecodingNode& node, TranscriptSummary& out) {
  if (!node.expectObject()) return;
  out.tool = node.required<std::string>("tool");
  out.sessionID = node.optional<std::string>("sessionID");
  out.cwd = node.optional<std::string>("cwd");
  out.started = optionalDate(node, "started");
  out.lastActivity = optionalDate(node, "lastActivity");
  out.rows = node.required<std::vector<UsageRow>>("rows");
  out.skills = node.required<TextMap<SkillUse>>("skills");
}

Value encodeJSON(const UsageRow& row) {
  ObjectEncoder object;
  object.required("day", row.day)
      .required("tool", row.tool)
      .required("model", row.model)
      .required("project", row.project)
      .required("input", row.input)
      .required("output", row.output)
      .required("cacheRead", row.cacheRead)
      .required("cacheWrite", row.cacheWrite)
      .required("cacheWriteLong", row.cacheWriteLong)
      .required("messages", row.messages);
  return std::move(object).finish();
}

Value encodeJSON(const SkillUse& use) {
  ObjectEncoder object;
  object.required("count", use.count).optional("lastUsed", storedDate(use.lastUsed));
  return std::move(object).finish();
}

Value encodeJSON(const TranscriptSummary& summary) {
  ObjectEncoder object;
  object.required("tool", summary.tool)
      .optional("sessionID", summary.sessionID)
      .optional("cwd", summary.cwd)
      .optional("started", storedDate(summary.started))
      .optional("lastActivity", storedDate(summary.lastActivity))
      .required("rows", summary.rows)
      .required("skills", summary.skills);
  return std::move(object).finish();
}

}  // namespace lanternwick
