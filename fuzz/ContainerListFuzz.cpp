// Feeds arbitrary bytes to the reading of the container tool's list, as the
// list command prints it (tab-separated fields, one container a line), and to
// the reading of its ports texts. Beyond not crashing, it checks what stopping
// relies on: each container comes from one line with its fields trimmed, its
// ports each once, it is protected exactly when one of its ports is, and a
// container written back as a list line reads back the same.

#include "LanternwickKit/System/ContainerScanner.hpp"
#include "fuzz/FuzzCheck.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

namespace {

bool eachOnce(const std::vector<int64_t>& ports) {
  const std::set<int64_t> distinct(ports.begin(), ports.end());
  return distinct.size() == ports.size();
}

bool isTrimmed(std::string_view field) {
  return field.empty() || (field.front() != ' ' && field.back() != ' ' && field.find('\t') == std::string_view::npos &&
                           field.find('\n') == std::string_view::npos);
}

// The ports as a list line writes them: host ports publish to something that
// is no port, container ports stand alone.
std::string portsText(const Container& container) {
  std::string text;
  for (int64_t port : container.hostPorts) text += (text.empty() ? "" : ", ") + std::to_string(port) + "->x/tcp";
  for (int64_t port : container.containerPorts) text += (text.empty() ? "" : ", ") + std::to_string(port) + "/tcp";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::set<int64_t> protectedPorts = {22, 5432, 8080};

  const ContainerScanner::Ports ports = ContainerScanner::parsePorts(text);
  check(eachOnce(ports.host) && eachOnce(ports.container));

  const std::vector<Container> containers = ContainerScanner::parse(text, std::nullopt, protectedPorts);
  check(containers.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for (const Container& container : containers) {
    check(!container.id.empty());
    check(isTrimmed(container.id) && isTrimmed(container.name) && isTrimmed(container.image));
    check(eachOnce(container.hostPorts) && eachOnce(container.containerPorts));
    const auto isProtected = [&](int64_t port) {
      return protectedPorts.contains(port);
    };
    check(container.isProtected == (std::ranges::any_of(container.hostPorts, isProtected) ||
                                    std::ranges::any_of(container.containerPorts, isProtected)));
    check(!container.projectFolder || !container.projectFolder->empty());

    const std::string line = container.id + "\t" + container.name + "\t" + container.image + "\t" +
                             portsText(container) + "\t\t" + container.projectFolder.value_or("") + "\t" +
                             container.composeProject.value_or("");
    const std::vector<Container> reread = ContainerScanner::parse(line, std::nullopt, protectedPorts);
    check(reread.size() == 1);
    Container expected = container;
    expected.startedAt.reset();
    check(reread[0] == expected);
  }
  return 0;
}
