#include "Lanternwick/DesignSystem/PageShortcut.hpp"

#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

namespace lanternwick {
namespace {

// Every page shortcut of a page, by key, to pick the one that answers.
const char* const ownerProperty = "studioPageShortcutOwner";
const char* const headerProperty = "studioPageShortcutInHeader";

QWidget* pageOf(QWidget* widget) {
  for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (qobject_cast<StudioPage*>(ancestor)) return ancestor;
  }
  return widget->window();
}

// Enables one shortcut per key on a page: the header's, else the first.
void elect(QWidget* scope, const QKeySequence& key) {
  QList<QShortcut*> same;
  for (QShortcut* other : scope->findChildren<QShortcut*>()) {
    if (other->key() == key && other->property(ownerProperty).isValid()) same.append(other);
  }
  if (same.isEmpty()) return;
  QShortcut* winner = nullptr;
  for (QShortcut* candidate : same) {
    if (candidate->property(headerProperty).toBool()) {
      winner = candidate;
      break;
    }
  }
  if (!winner) winner = same.first();
  for (QShortcut* candidate : same) candidate->setEnabled(candidate == winner);
}

// A key with Ctrl, Alt or Meta is the page's wherever the user is in the
// window; a bare key (Return) outside the page is the focused control's.
bool reachesTheWindow(const QKeySequence& key) {
  return key.count() == 1 &&
         (key[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

}  // namespace

PageShortcut::PageShortcut(QWidget* owner, const QKeySequence& key, std::function<void()> activated)
    : QObject(owner), owner_(owner), key_(key), activated_(std::move(activated)) {
  owner_->installEventFilter(this);
  // Outside every page (the sidebar, the window's own controls) the page's
  // shortcut doesn't match, and the key press travels up to the window
  // unused; the shown page's shortcut answers it there.
  if (reachesTheWindow(key_)) QCoreApplication::instance()->installEventFilter(this);
  attach();
}

PageShortcut::~PageShortcut() {
  if (!shortcut_) return;
  delete shortcut_.data();
  // Another on the page may answer the key now. Later, not here: this may run
  // while the page itself is taking its children down.
  if (QWidget* scope = scope_) {
    QTimer::singleShot(0, scope, [scope, key = key_] { elect(scope, key); });
  }
}

bool PageShortcut::inHeader() const {
  for (QWidget* ancestor = owner_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (qobject_cast<StudioHeader*>(ancestor)) return true;
  }
  return false;
}

void PageShortcut::attach() {
  QWidget* scope = pageOf(owner_);
  if (scope == scope_ && shortcut_) return;
  if (shortcut_) {
    delete shortcut_.data();
    if (scope_) elect(scope_, key_);
  }
  scope_ = scope;
  shortcut_ = new QShortcut(key_, scope);
  shortcut_->setContext(Qt::WidgetWithChildrenShortcut);
  shortcut_->setProperty(ownerProperty, QVariant::fromValue<QObject*>(owner_));
  shortcut_->setProperty(headerProperty, inHeader());
  connect(shortcut_.data(), &QShortcut::activated, this, [this] {
    if (owner_->isVisible() && owner_->isEnabled() && activated_) activated_();
  });
  elect(scope, key_);
}

bool PageShortcut::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) attach();
  if (event->type() == QEvent::KeyPress && watched == owner_->window() && active() && owner_->isVisible() &&
      owner_->isEnabled()) {
    auto* press = static_cast<QKeyEvent*>(event);
    if (QKeySequence(press->keyCombination()) == key_) {
      if (activated_) activated_();
      press->accept();
      return true;
    }
  }
  return false;
}

}  // namespace lanternwick
