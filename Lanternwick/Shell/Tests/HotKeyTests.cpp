// The keyboard shortcut on an Xvfb display of the test's own, pressed with
// xdotool: each choice fires on its keys whatever the lock keys, off and
// another choice release it, and a combination another X client holds is
// left alone without ending the process.

#include "Lanternwick/Shell/HotKey.hpp"
#include "Lanternwick/Shell/Tests/Support/ShellTesting.hpp"
#include "LanternwickKit/Platform/UserDefaults.hpp"
#include "RuleEngine/Tests/Support/TemporaryFolder.hpp"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// libxkbcommon-x11 (which Qt asks for the keymap) copies atom names out of
// X replies with strndup and their length, as it may: the names aren't
// NUL-terminated there, and the test run's strict string checks read on
// past them whenever one ends where the reply's buffer does.
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libxkbcommon-x11.so\n"; }
#endif

namespace lanternwick {
namespace {

// Set once by the environment and shared by the tests. An empty display or xdotool makes the
// key-press tests skip, while the tests of the saved choice still run.
std::optional<VirtualDisplay> display;
std::optional<std::string> xdotool;
QStringList logged;

// Prepares one application for the whole run. The display and the platform variables have to be in
// place before QGuiApplication is built, because it picks its platform plugin then and keeps it.
class HotKeyEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<TemporaryFolder>();
    useTemporaryHome(folder_->path());
    xdotool = programPath("xdotool");
    // Without xdotool nothing could press a key, so no display is started and Qt runs offscreen.
    if (xdotool) display = VirtualDisplay::start();
    if (display) {
      ::setenv("DISPLAY", display->name().c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are static
    // rather than locals of this call.
    static int argc = 1;
    static char name[] = "hotkey-tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QGuiApplication>(argc, argv);
    // Keeps the lines of the hot key's own category and drops the others, since this handler
    // replaces Qt's. The lambda must convert to a plain function pointer and so can capture
    // nothing; that is why the list is a global.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
      if (context.category != nullptr && QLatin1String(context.category) == QLatin1String("lanternwick.hotkey")) {
        logged << text;
      }
    });
  }
  void TearDown() override {
    qInstallMessageHandler(nullptr);
    // The application goes before the display, so that it closes its X connection while the server
    // still runs. Qt's X11 plugin ends the process when it loses its server.
    application_.reset();
    display.reset();
    folder_.reset();
  }

 private:
  std::unique_ptr<TemporaryFolder> folder_;
  std::unique_ptr<QGuiApplication> application_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new HotKeyEnvironment);

// Another program on the same display, with a connection of its own.
class OtherClient {
 public:
  OtherClient() : connection_(xcb_connect(display->name().c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  // Closing the connection also releases the grabs made through it.
  ~OtherClient() { xcb_disconnect(connection_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  bool connected() const { return xcb_connection_has_error(connection_) == 0; }

  // Grabs the key with exactly these modifiers; whether the server agreed.
  bool grab(xcb_keysym_t keysym, std::uint16_t modifiers) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    // One keysym may sit on several keys, so this is a list, ended by XCB_NO_SYMBOL and freed by
    // the caller. It is null when no key has the symbol, and that counts as not taken.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    bool allTaken = codes != nullptr && *codes != XCB_NO_SYMBOL;
    for (xcb_keycode_t* code = codes; code != nullptr && *code != XCB_NO_SYMBOL; ++code) {
      // The check waits for the server's answer, and null means it agreed. The server refuses a
      // key and modifier combination that another client already holds.
      xcb_generic_error_t* error = xcb_request_check(
          connection_,
          xcb_grab_key_checked(connection_, 1, root_, modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      if (error != nullptr) allTaken = false;
      std::free(error);
    }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return allTaken;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

// X compares a grab's modifiers exactly, lock keys included. Ctrl+Alt+Space therefore has four
// separate variants: no lock, Caps Lock, Num Lock and both.
constexpr std::uint16_t control = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t alt = XCB_MOD_MASK_1;
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK;

class HotKeyTests : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xdotool) GTEST_SKIP() << "xdotool is missing (scripts/install-deps test installs it)";
    if (!display) GTEST_SKIP() << "Xvfb is missing or did not start (scripts/install-deps app installs it)";
    // The list is shared by the whole run, so each test starts it empty before counting lines.
    logged.clear();
  }

  static void press(const std::string& keys) {
    ASSERT_TRUE(runProgram(*xdotool, {"key", keys})) << "xdotool key " << keys;
  }
  // Long enough for a press to come through the event loop.
  static void settle() { QTest::qWait(300); }
};

TEST_F(HotKeyTests, EachChoiceFiresOnItsKeysWhateverTheLockKeys) {
  struct Case {
    HotKeyChoice choice;
    const char* keys;
    // Keys one modifier away from the choice: one too few in the first and last cases, one too
    // many in the second.
    const char* nearMiss;
  };
  const Case cases[] = {
      {HotKeyChoice::controlOptionCommandA, "ctrl+alt+super+a", "ctrl+alt+a"},
      {HotKeyChoice::optionCommandA, "alt+super+a", "ctrl+alt+super+a"},
      {HotKeyChoice::controlOptionSpace, "ctrl+alt+space", "ctrl+space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(toText(c.choice)));
    HotKey hotKey;
    ASSERT_TRUE(hotKey.canGrab());
    QSignalSpy pressed(&hotKey, &HotKey::pressed);
    hotKey.setChoice(c.choice);
    EXPECT_TRUE(hotKey.isActive());
    press(c.keys);
    ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
    press(c.nearMiss);
    settle();
    EXPECT_EQ(pressed.count(), 1);
    // Each lock is pressed again after the keys, so the next round starts with it off. The count
    // stood at 1, so it must be 2 after the Num Lock round and 3 after Caps Lock.
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
      SCOPED_TRACE(lock);
      press(lock);
      press(c.keys);
      press(lock);
      ASSERT_TRUE(waitUntil([&] { return pressed.count() == (lock[0] == 'N' ? 2 : 3); }));
    }
  }
  EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

TEST_F(HotKeyTests, OffAndAnotherChoiceReleaseTheCombination) {
  HotKey hotKey;
  QSignalSpy pressed(&hotKey, &HotKey::pressed);
  hotKey.setChoice(HotKeyChoice::optionCommandA);
  hotKey.setChoice(HotKeyChoice::controlOptionSpace);
  // The old combination is pressed before the new one. Had its grab stayed, the count would be 2
  // once both presses had come through.
  press("alt+super+a");
  press("ctrl+alt+space");
  ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
  settle();
  EXPECT_EQ(pressed.count(), 1);

  hotKey.setChoice(HotKeyChoice::off);
  EXPECT_FALSE(hotKey.isActive());
  press("ctrl+alt+space");
  settle();
  EXPECT_EQ(pressed.count(), 1);
  // Every lock variant is free again for another program.
  OtherClient other;
  ASSERT_TRUE(other.connected());
  // The server agrees only if nobody else holds the variant, so a single grab left behind fails
  // its round. The casts are needed because | yields an int, and the list must have one element
  // type.
  for (const std::uint16_t locks : {std::uint16_t{0}, capsLock, numLock, std::uint16_t(capsLock | numLock)}) {
    EXPECT_TRUE(other.grab(XK_space, control | alt | locks)) << "lock mask " << locks;
  }
}

TEST_F(HotKeyTests, ACombinationAnotherClientHoldsIsLeftAloneWithOneLogLine) {
  OtherClient holder;
  ASSERT_TRUE(holder.connected());
  // Held with Num Lock only: the variants before it would be grabbed first,
  // and must be let go again.
  ASSERT_TRUE(holder.grab(XK_space, control | alt | numLock));

  HotKey hotKey;
  QSignalSpy pressed(&hotKey, &HotKey::pressed);
  hotKey.setChoice(HotKeyChoice::controlOptionSpace);
  EXPECT_FALSE(hotKey.isActive());
  // One line for the whole choice, although it takes several grabs to set it.
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged.front(),
            QStringLiteral("The keyboard shortcut Ctrl+Alt+Space is not set: another program holds it."));

  // A third client can take the three variants the holder left alone, which shows that none of
  // them stayed with the hot key after the refusal. The Num Lock variant is left out because the
  // holder still has it.
  OtherClient third;
  for (const std::uint16_t locks : {std::uint16_t{0}, capsLock, std::uint16_t(capsLock | numLock)}) {
    EXPECT_TRUE(third.grab(XK_space, control | alt | locks)) << "lock mask " << locks;
  }
  press("ctrl+alt+space");
  settle();
  EXPECT_EQ(pressed.count(), 0);

  // The app goes on, and another combination still works.
  hotKey.setChoice(HotKeyChoice::optionCommandA);
  EXPECT_TRUE(hotKey.isActive());
  press("alt+super+a");
  ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
  // Still just the line from the refused choice: the successful one adds nothing.
  EXPECT_EQ(logged.size(), 1);
}

TEST(HotKeyChoiceTests, TheSavedChoiceIsOneOfTheFourTextsElseOff) {
  TemporaryFolder folder;
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    HotKeyChoice expected;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, HotKeyChoice::off},
      {"control option space", "controlOptionSpace", HotKeyChoice::controlOptionSpace},
      {"option command A", "optionCommandA", HotKeyChoice::optionCommandA},
      {"control option command A", "controlOptionCommandA", HotKeyChoice::controlOptionCommandA},
      {"off", "off", HotKeyChoice::off},
      {"misspelt", "ControlOptionSpace", HotKeyChoice::off},
      {"padded", " optionCommandA", HotKeyChoice::off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one file, so each first overwrites or removes what the case before it
    // stored.
    UserDefaults defaults(folder.path() + "/defaults.json");
    if (c.stored) {
      ASSERT_TRUE(defaults.setString(hotKeyDefaultsKey, *c.stored).has_value());
    } else {
      ASSERT_TRUE(defaults.removeValue(hotKeyDefaultsKey).has_value());
    }
    // The text has to match exactly: a capital first letter or a leading space already reads as
    // off.
    EXPECT_EQ(savedHotKeyChoice(defaults), c.expected);
  }
  UserDefaults defaults(folder.path() + "/defaults.json");
  // A value of another type under the same key also reads as off.
  ASSERT_TRUE(defaults.setNumber(hotKeyDefaultsKey, 2).has_value());
  EXPECT_EQ(savedHotKeyChoice(defaults), HotKeyChoice::off);
}

TEST(HotKeyChoiceTests, ControlIsCtrlOptionIsAltCommandIsSuper) {
  struct Case {
    HotKeyChoice choice;
    const char* shown;
    const char* portalTrigger;
  };
  // The same combination is spelled in two ways. The portal's trigger has its modifiers in
  // capitals, LOGO for Super and the key in lower case, while the shown text writes Super and a
  // capital A.
  const Case cases[] = {
      {HotKeyChoice::controlOptionCommandA, "Ctrl+Alt+Super+A", "CTRL+ALT+LOGO+a"},
      {HotKeyChoice::optionCommandA, "Alt+Super+A", "ALT+LOGO+a"},
      {HotKeyChoice::controlOptionSpace, "Ctrl+Alt+Space", "CTRL+ALT+space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(toText(c.choice)));
    const auto combination = hotKeyCombination(c.choice);
    ASSERT_TRUE(combination.has_value());
    EXPECT_EQ(hotKeyCombinationText(*combination), QString::fromLatin1(c.shown));
    EXPECT_EQ(portalTriggerText(*combination), QString::fromLatin1(c.portalTrigger));
  }
  // Off has no combination at all, so callers must test the optional before using it.
  EXPECT_FALSE(hotKeyCombination(HotKeyChoice::off).has_value());
}

}  // namespace
}  // namespace lanternwick
