/*
 * Turns the pack-wide defaults from a parsed JSON node into structs and back into JSON values,
 * with one `decodeInto` and `encodeJSON` pair per struct. Decoding a whole set starts at
 * `PackDefaults`, whose typed lookups name the nested structs, and each of those has its own
 * overload here; encoding goes down the same tree. The functions share no state and work only on
 * their arguments and a local encoder. A key has to be handled under the same spelling in both
 * halves of a pair, or it is lost between reading and writing.
 */
#include "RuleEngine/RulePack/PackDefaults.hpp"

#include <utility>

namespace lanternwick {
namespace {
using Texts = std::vector<std::string>;
}  // namespace

// A node that is not an object ends the decoding before the first assignment, so `out` keeps what
// the caller put in it. The other struct decoders here open with the same guard.
void decodeInto(const DecodingNode& node, CachedEnvironmentSpec& out) {
  if (!node.expectObject()) return;
  out.links = node.required<std::string>("links");
  out.packages = node.required<std::string>("packages");
  out.title = node.required<std::string>("title");
  out.note = node.optional<std::string>("note");
}

void decodeInto(const DecodingNode& node, PackageCacheSpec& out) {
  if (!node.expectObject()) return;
  out.id = node.required<std::string>("id");
  out.name = node.required<std::string>("name");
  // An absent list becomes an empty one, so code reading `paths` or `command` has no separate
  // absent case. A cache with `"paths": []` and one without the key decode to the same value.
  out.paths = node.optional<Texts>("paths").value_or(Texts{});
  out.command = node.optional<Texts>("command").value_or(Texts{});
  out.note = node.optional<std::string>("note");
  out.source = node.optional<std::string>("source");
  // `trash` and `risky` keep three states: a written false stays apart from an absent key, so a
  // reader can still choose its own default for the absent one.
  out.trash = node.optional<bool>("trash");
  out.category = node.optional<std::string>("category");
  out.risky = node.optional<bool>("risky");
  // Unlike `paths`, this list stays optional: `[]` gives a present but empty list, a missing key
  // gives nullopt, and the two compare unequal.
  out.blockIfRunning = node.optional<Texts>("blockIfRunning");
  out.sizeCommand = node.optional<Texts>("sizeCommand");
  out.sizePattern = node.optional<std::string>("sizePattern");
  out.busyNote = node.optional<std::string>("busyNote");
  out.environments = node.optional<CachedEnvironmentSpec>("environments");
}

void decodeInto(const DecodingNode& node, ModelPrice& out) {
  if (!node.expectObject()) return;
  out.match = node.required<std::string>("match");
  out.name = node.required<std::string>("name");
  out.input = node.required<double>("input");
  out.output = node.required<double>("output");
  // The cache prices stay empty when the pack omits them; no fallback is worked out here. With
  // `input` 3 and no `cacheRead` the field is nullopt rather than 0.3, while a written 0 is kept
  // as a real price of 0.
  out.cacheRead = node.optional<double>("cacheRead");
  out.cacheWrite = node.optional<double>("cacheWrite");
  out.cacheWriteLong = node.optional<double>("cacheWriteLong");
}

void decodeInto(const DecodingNode& node, NeverTouchSpec& out) {
  if (!node.expectObject()) return;
  out.paths = node.required<Texts>("paths");
  out.fileNames = node.required<Texts>("fileNames");
}

void decodeInto(const DecodingNode& node, SimulatorSpec& out) {
  if (!node.expectObject()) return;
  out.runtimes = node.required<Texts>("runtimes");
  out.deleteRuntime = node.required<Texts>("deleteRuntime");
  out.devices = node.required<Texts>("devices");
  out.deleteUnavailable = node.optional<Texts>("deleteUnavailable");
  out.blockIfRunning = node.optional<Texts>("blockIfRunning");
  out.source = node.optional<std::string>("source");
}

void decodeInto(const DecodingNode& node, ContainerSpec& out) {
  if (!node.expectObject()) return;
  out.list = node.required<Texts>("list");
  out.stop = node.required<Texts>("stop");
  out.check = node.required<Texts>("check");
  out.createdFormat = node.optional<std::string>("createdFormat");
  out.source = node.optional<std::string>("source");
}

void decodeInto(const DecodingNode& node, PackDefaults& out) {
  if (!node.expectObject()) return;
  out.watchedFolders = node.required<Texts>("watchedFolders");
  out.protectedPorts = node.required<std::vector<int64_t>>("protectedPorts");
  out.devServerProcesses = node.required<Texts>("devServerProcesses");
  out.protectedProcesses = node.required<Texts>("protectedProcesses");
  out.buildOutputFolders = node.required<Texts>("buildOutputFolders");
  out.protectedPathPrefixes = node.optional<Texts>("protectedPathPrefixes");
  // An absent key and an empty array stay distinct here too, so "the pack says nothing about
  // caches" can be told from "the pack lists none".
  out.packageCaches = node.optional<std::vector<PackageCacheSpec>>("packageCaches");
  out.modelPrices = node.optional<std::vector<ModelPrice>>("modelPrices");
  out.pricesChecked = node.optional<std::string>("pricesChecked");
  out.neverTouch = node.optional<NeverTouchSpec>("neverTouch");
  out.simulators = node.optional<SimulatorSpec>("simulators");
  out.containers = node.optional<ContainerSpec>("containers");
}

Value encodeJSON(const CachedEnvironmentSpec& environments) {
  ObjectEncoder object;
  // The calls in the chain change `object` itself, which is why the chain's result can be dropped.
  object.required("links", environments.links)
      .required("packages", environments.packages)
      .required("title", environments.title)
      .optional("note", environments.note);
  // `finish` is called on an rvalue and so gives up the encoder; add every key before this line
  // and leave `object` alone after it.
  return std::move(object).finish();
}

Value encodeJSON(const PackageCacheSpec& cache) {
  ObjectEncoder object;
  // `paths` and `command` go through `required` although the decoder accepts their absence: once
  // decoded, an empty vector no longer tells whether the key was there.
  object.required("id", cache.id)
      .required("name", cache.name)
      .required("paths", cache.paths)
      .required("command", cache.command)
      .optional("note", cache.note)
      .optional("source", cache.source)
      .optional("trash", cache.trash)
      .optional("category", cache.category)
      .optional("risky", cache.risky)
      .optional("blockIfRunning", cache.blockIfRunning)
      .optional("sizeCommand", cache.sizeCommand)
      .optional("sizePattern", cache.sizePattern)
      .optional("busyNote", cache.busyNote)
      .optional("environments", cache.environments);
  return std::move(object).finish();
}

Value encodeJSON(const ModelPrice& price) {
  ObjectEncoder object;
  // The cache prices are passed on as held, so one the pack left out is not replaced by a figure
  // derived from `input`.
  object.required("match", price.match)
      .required("name", price.name)
      .required("input", price.input)
      .required("output", price.output)
      .optional("cacheRead", price.cacheRead)
      .optional("cacheWrite", price.cacheWrite)
      .optional("cacheWriteLong", price.cacheWriteLong);
  return std::move(object).finish();
}

Value encodeJSON(const NeverTouchSpec& neverTouch) {
  ObjectEncoder object;
  object.required("paths", neverTouch.paths).required("fileNames", neverTouch.fileNames);
  return std::move(object).finish();
}

Value encodeJSON(const SimulatorSpec& simulators) {
  ObjectEncoder object;
  object.required("runtimes", simulators.runtimes)
      .required("deleteRuntime", simulators.deleteRuntime)
      .required("devices", simulators.devices)
      .optional("deleteUnavailable", simulators.deleteUnavailable)
      .optional("blockIfRunning", simulators.blockIfRunning)
      .optional("source", simulators.source);
  return std::move(object).finish();
}

Value encodeJSON(const ContainerSpec& containers) {
  ObjectEncoder object;
  object.required("list", containers.list)
      .required("stop", containers.stop)
      .required("check", containers.check)
      .optional("createdFormat", containers.createdFormat)
      .optional("source", containers.source);
  return std::move(object).finish();
}

Value encodeJSON(const PackDefaults& defaults) {
  ObjectEncoder object;
  object.required("watchedFolders", defaults.watchedFolders)
      .required("protectedPorts", defaults.protectedPorts)
      .required("devServerProcesses", defaults.devServerProcesses)
      .required("protectedProcesses", defaults.protectedProcesses)
      .required("buildOutputFolders", defaults.buildOutputFolders)
      .optional("protectedPathPrefixes", defaults.protectedPathPrefixes)
      .optional("packageCaches", defaults.packageCaches)
      .optional("modelPrices", defaults.modelPrices)
      .optional("pricesChecked", defaults.pricesChecked)
      .optional("neverTouch", defaults.neverTouch)
      .optional("simulators", defaults.simulators)
      .optional("containers", defaults.containers);
  return std::move(object).finish();
}

}  // namespace lanternwick
