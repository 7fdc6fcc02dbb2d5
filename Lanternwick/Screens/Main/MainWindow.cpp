/*
 * Lays out the sidebar and a detail column in a splitter, and puts the screen for the model's
 * selected section into that column. AppModel::changed drives it: a new selection leads to
 * showSelection, which replaces the screen, and a new lastError leads to showAlert, which opens,
 * rewords or closes one dialog. The screen and the alert are held in QPointers, so both read as
 * null once their widgets are gone, and the methods use that to decide whether to build new ones.
 */
#include "Lanternwick/Screens/Main/MainWindow.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/ReadingOrder.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Main/StudioSidebar.hpp"
#include "Lanternwick/Screens/ScreenTable.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QSplitter>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

// The ground behind the detail column; in dark, a faint accent glow near the
// top right corner.
class DetailGround final : public QWidget {
 public:
  explicit DetailGround(QWidget* parent) : QWidget(parent) {
    // A layout made with a parent installs itself on it; showSelection later reaches it through
    // layout() to add the screen.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Studio::color(Studio::ground));
    if (!Appearance::shared().isDark()) return;
    // The centre lies 8 % in from the right edge and a tenth of the height above the top. At 1000
    // by 700 that is (920, -70), so just the lower part of the 520-pixel circle falls inside the
    // widget.
    QRadialGradient glow(QPointF(width() * 0.92, height() * -0.1), 520);
    glow.setColorAt(0, Studio::color(Studio::accent, 0.08));
    // The outer stop is the same accent at alpha 0, so the glow loses strength towards its rim
    // without shifting to another colour.
    QColor clear = Studio::color(Studio::accent);
    clear.setAlphaF(0);
    glow.setColorAt(1, clear);
    painter.fillRect(rect(), glow);
  }
};

}  // namespace

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(1);
  sidebar_ = new StudioSidebar(model_, splitter_);
  sidebar_->setMinimumWidth(sidebarMinimum);
  sidebar_->setMaximumWidth(sidebarMaximum);
  detail_ = new DetailGround(splitter_);
  splitter_->addWidget(sidebar_);
  splitter_->addWidget(detail_);
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, false);
  // Stretch 0 against 1 hands width gained by the window to the detail column rather than the
  // sidebar.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({sidebarIdeal, 100000});
  layout->addWidget(splitter_);

  showSelection();
  connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
    if (field == AppModel::Field::selection) showSelection();
    if (field == AppModel::Field::lastError) showAlert();
  });
}

// With nothing selected the overview is shown. The section is compared with shown_ first, so a
// repeated signal keeps the present screen and whatever state it holds.
void MainWindow::showSelection() {
  const Section section = model_.selection().value_or(Section::overview);
  if (screen_ && shown_ == section) return;
  // Deleting the old screen also takes it out of the detail layout, so two screens are not stacked
  // there. On the first call screen_ is null and the delete does nothing.
  delete screen_;
  screen_ = makeScreen(section, model_, detail_);
  shown_ = section;
  detail_->layout()->addWidget(screen_);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A failure that came while the window was closed shows now.
  showAlert();
}

void MainWindow::showAlert() {
  const std::optional<std::string>& failure = model_.lastError();
  if (!failure) {
    if (alert_) alert_->close();
    return;
  }
  // While the window is hidden the failure stays in the model, and showEvent calls here again.
  if (!isVisible()) return;
  if (!alert_) {
    alert_ = new StudioDialog(this);
    alert_->setTitle(QStringLiteral("Something went wrong"));
    // Once the closed dialog is deleted, alert_ turns null and a later failure builds a new one.
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setDefaultButton(alert_->addButton(QStringLiteral("OK"), StudioDialog::Role::cancel));
    // However it is closed, the failure has been seen.
    connect(alert_, &QDialog::finished, this, [this] { model_.setLastError(std::nullopt); });
  }
  // A second failure while the alert is open replaces its message instead of stacking another
  // dialog.
  alert_->setMessage(QString::fromStdString(*failure));
  if (!alert_->isVisible()) alert_->open();
}

#ifdef LW_DEMO
// Takes the same path as a real failure, through showAlert, and then hands over the dialog that
// this left in alert_.
DemoKeyOutcome MainWindow::applyDemoKey(std::string_view key, std::string_view value) {
  if (key != "alert") return DemoKeyOutcome::unknown();
  if (value != "1") return DemoKeyOutcome::badValue("alert takes 1.");
  showAlert();
  if (!alert_) return DemoKeyOutcome::badValue("the demo state holds no lastError.");
  return DemoKeyOutcome::applied(alert_);
}
#endif

// Qt calls this for Tab with next true and for Shift+Tab with next false.
bool MainWindow::focusNextPrevChild(bool next) { return focusInReadingOrder(*this, next); }

}  // namespace lanternwick
