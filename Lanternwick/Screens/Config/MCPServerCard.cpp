/*
 * Builds one card widget and keeps it in step with the model. The constructor makes the fixed
 * frame once; after that rebuildRows replaces the entry rows, refresh redoes the header, agreement
 * chip, copy menu and error line, and refreshResults updates the check labels and the Check
 * button. A copy travels from a menu action through choose, its dialog and confirmCopy to
 * runNextCopy, which handles one target per call. The stage it has reached is held in
 * confirmation_, pending_ and syncing_, and these also keep a second copy from starting meanwhile.
 */
#include "Lanternwick/Screens/Config/MCPServerCard.hpp"

#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/ClearLayout.hpp"
#include "Lanternwick/DesignSystem/FocusRing.hpp"
#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/IconTile.hpp"
#include "Lanternwick/DesignSystem/MarkdownLabel.hpp"
#include "Lanternwick/DesignSystem/OpenFileButton.hpp"
#include "Lanternwick/DesignSystem/Painting.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioDialog.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioWell.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/Config/ConfigActions.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Inventory/MCPActions.hpp"
#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "Lanternwick/Screens/Config/InventorySmallViews.hpp"
#include "Lanternwick/Screens/DesktopLinks.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace lanternwick {
namespace {

// Left inset shared by the well and the error line, so both start at the same x below the header.
constexpr int entryIndent = 44;

// "Make Them Match": a menu button drawn as the small accent pill, without
// the menu arrow; while a copy runs it shows a spinner in place of its title.
class CopyMenuButton final : public QToolButton {
 public:
  explicit CopyMenuButton(QWidget* parent) : QToolButton(parent) {
    setText("Make Them Match");
    // InstantPopup opens the menu on a plain click; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    spinner_ = new StudioSpinner(12, this);
    spinner_->hide();
    FocusRing::over(this, 8);
  }
  // Disabling the button keeps the menu shut during a copy run. The title stays set as text() and
  // is only left unpainted, so sizeHint and with it the header layout don't change when the
  // spinner takes over.
  void setBusy(bool busy) {
    busy_ = busy;
    spinner_->setVisible(busy);
    setEnabled(!busy);
    update();
  }
  bool busy() const { return busy_; }
  QSize sizeHint() const override {
    // Measures with the same font paintEvent draws with, or the title could be cut off. A title
    // 100 pixels wide asks for 120 by 26.
    const QFontMetrics metrics(Studio::font(12, StudioWeight::medium));
    return {metrics.horizontalAdvance(text()) + 20, 26};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the one pixel outline inside the widget and centred on whole
    // pixels, so it draws sharp.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Hover raises the fill's opacity from 0.13 to 0.20. A disabled button stays at 0.13 even
    // under the pointer.
    const double hover = underMouse() && isEnabled() ? 1.0 : 0.0;
    QPainterPath shape;
    shape.addRoundedRect(pill, 8, 8);
    painter.fillPath(shape, Studio::color(Studio::accent, 0.13 + 0.07 * hover));
    painter.setPen(QPen(Studio::color(Studio::accent, 0.38), 1));
    painter.drawPath(shape);
    if (busy_) return;
    painter.setFont(Studio::font(12, StudioWeight::medium));
    painter.setPen(Studio::color(Studio::accent));
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
  void resizeEvent(QResizeEvent* event) override {
    QToolButton::resizeEvent(event);
    // The spinner is a plain child outside any layout, so it has to be centred again on each
    // resize.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  }

 private:
  StudioSpinner* spinner_;
  bool busy_ = false;
};

// A label with a small symbol before it.
QWidget* symbolLabel(const QString& symbol, const QString& text, const StudioToken& token, StudioText** textOut,
                     QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* mark = new QLabel(holder);
  mark->setPixmap(symbolIcon(symbol, token, StudioWeight::medium).pixmap(12, 12));
  row->addWidget(mark);
  auto* label = new StudioText(text, Studio::font(12, StudioWeight::regular), token, StudioText::Lines::one,
                               Qt::AlignLeft, holder);
  row->addWidget(label);
  row->addStretch(1);
  // The caller may pass null when it needs only the holder. rebuildRows keeps the label, and
  // scopeHelp later reaches the holder through the label's parentWidget().
  if (textOut) *textOut = label;
  return holder;
}

// Menu items read "&" as a mnemonic.
QString menuText(const std::string& text) { return qText(text).replace('&', "&&"); }

}  // namespace

// Creates the widgets that live as long as the card. Texts, icon, chip, menu items and rows are
// left empty here, since the two calls at the end fill them.
MCPServerCard::MCPServerCard(ConfigArea& config, const ConfigView::Inputs& inputs, std::string name,
                             std::vector<Inventory::MCPServer> shown, std::vector<Inventory::MCPServer> all,
                             QWidget* parent)
    : QWidget(parent),
      config_(config),
      inputs_(inputs),
      name_(std::move(name)),
      shown_(std::move(shown)),
      all_(std::move(all)) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  headerIconHolder_ = new QVBoxLayout;
  headerIconHolder_->setContentsMargins(0, 0, 0, 0);
  header->addLayout(headerIconHolder_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new StudioText(qText(displaySafeText(name_)), Studio::mono(13, StudioWeight::semibold), Studio::ink,
                               StudioText::Lines::one, Qt::AlignLeft, content);
  titles->addWidget(title);
  subtitle_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink2, StudioText::Lines::one,
                             Qt::AlignLeft, content);
  titles->addWidget(subtitle_);
  header->addLayout(titles);
  header->addStretch(1);
  header->addSpacing(8);
  agreementHolder_ = new QWidget(content);
  auto* agreementRow = new QHBoxLayout(agreementHolder_);
  agreementRow->setContentsMargins(0, 0, 0, 0);
  header->addWidget(agreementHolder_);
  copyButton_ = new CopyMenuButton(content);
  // The menu object is made once and stays attached; refresh only empties and refills its actions.
  menu_ = new StudioMenu(copyButton_);
  copyButton_->setMenu(menu_);
  header->addWidget(copyButton_);
  checkButton_ = symbolButton("Check", "stethoscope", StudioButtonStyle::Kind::ghost, content);
  // Gives screen readers the server name too, because the visible title "Check" is the same on
  // every card.
  checkButton_->setAccessibleName("Check " + qText(displaySafeText(name_)));
  header->addWidget(checkButton_);
  stack->addLayout(header);
  // The handler and shown_ are read at the click, so a handler set after construction and entries
  // replaced by setEntries both take effect without connecting again.
  connect(checkButton_, &QAbstractButton::clicked, this, [this] {
    if (checkHandler_) {
      checkHandler_(shown_);
    } else {
      inputs_.mcp.checkMCPServers(shown_, inputs_.trustedProjects());
    }
  });

  auto* well = new StudioWell(content);
  rows_ = new QVBoxLayout(well);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  auto* wellRow = new QHBoxLayout;
  wellRow->setContentsMargins(entryIndent, 0, 0, 0);
  wellRow->addWidget(well);
  stack->addLayout(wellRow);

  errorLine_ = new QWidget(content);
  auto* errorRow = new QHBoxLayout(errorLine_);
  errorRow->setContentsMargins(entryIndent, 0, 0, 0);
  errorRow->setSpacing(6);
  auto* errorMark = new QLabel(errorLine_);
  errorMark->setPixmap(symbolIcon("exclamationmark.triangle.fill", Studio::accent).pixmap(13, 13));
  errorRow->addWidget(errorMark, 0, Qt::AlignTop);
  errorText_ = new MarkdownLabel("", Studio::font(13, StudioWeight::regular), Studio::accent,
                                 openingIn(inputs_.desktop), errorLine_);
  errorRow->addWidget(errorText_, 1);
  errorLine_->hide();
  stack->addWidget(errorLine_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(cardBackground(content, 16));

  // Check results and running checks touch only the result labels and the button, so they take the
  // cheap path. A new pack or report can alter the chip and the copy choices and needs the full
  // refresh, which itself ends in refreshResults.
  connect(&config_, &ConfigArea::changed, this, [this](ConfigArea::Field field) {
    if (field == ConfigArea::Field::mcpResults || field == ConfigArea::Field::checkingMCP) refreshResults();
    if (field == ConfigArea::Field::pack || field == ConfigArea::Field::report) refresh();
  });
  // Both calls must stay after the widgets above are made: rebuildRows ends in refreshResults,
  // which uses checkButton_, and refresh writes to the error line.
  rebuildRows();
  refresh();
}

// Rows are rebuilt only when the shown entries differ. A change in the full list alone, such as an
// entry hidden by the search, still reaches the chip and the copy menu through refresh.
void MCPServerCard::setEntries(std::vector<Inventory::MCPServer> shown, std::vector<Inventory::MCPServer> all) {
  // Has to be compared before the move below overwrites shown_.
  const bool rowsChanged = shown != shown_;
  shown_ = std::move(shown);
  all_ = std::move(all);
  if (rowsChanged) rebuildRows();
  refresh();
}

// Worked out afresh on each call from the current entries and targets; nothing is cached, so the
// menu is only as new as the last refresh.
std::vector<MCPSyncChoice> MCPServerCard::syncChoices() const {
  return mcpSyncChoices(all_, inputs_.mcp.mcpCopyTargets(), inputs_.mcp.unavailableMCPCopyTargets());
}

// Brings everything but the rows' fixed parts in line with the current entries and copy state. It
// can be run at any time after construction and as often as needed, since each part is replaced or
// set, not added to.
void MCPServerCard::refresh() {
  const bool remote = mcpCardIsRemote(shown_);
  const QString symbol = remote ? "globe" : "terminal";
  // headerSymbol_ starts empty, so the first refresh adds the icon; later ones leave it alone
  // unless the server changes between remote and local.
  if (symbol != headerSymbol_) {
    headerSymbol_ = symbol;
    clearLayout(headerIconHolder_);
    headerIconHolder_->addWidget(inventoryIcon(symbol, this));
  }
  subtitle_->setText(remote ? "Remote server" : "Runs on this computer");

  const ToolNaming naming{[this](std::string_view id) { return config_.toolName(id); },
                          [this](const std::vector<std::string>& ids) {
                            return config_.toolNames(ids);
                          }};
  clearLayout(agreementHolder_->layout());
  // The old chip sat in the layout just cleared, so the pointer is dropped before agreementText
  // can read it.
  agreement_ = nullptr;
  if (const auto agreement = mcpAgreement(shown_, all_, inputs_.mcp.mcpCopyTargets(), naming)) {
    agreement_ =
        new Chip(qText(agreement->text), agreement->same ? &Studio::green : &Studio::accent, false, agreementHolder_);
    agreementHolder_->layout()->addWidget(agreement_);
  }
  // Without an agreement the holder is hidden as a whole, which also takes its gap out of the
  // header row.
  agreementHolder_->setVisible(agreement_ != nullptr);

  menu_->clear();
  const std::vector<MCPSyncChoice> choices = syncChoices();
  for (const MCPSyncChoice& choice : choices) {
    QAction* action = menu_->addAction(menuText(mcpChoiceTitle(choice, naming)));
    action->setData(qText(choice.id()));
    // A choice that can't be used stays listed but disabled, with its reason as the tooltip. The
    // continue skips the connection, so it never leads to choose.
    if (choice.unavailable) {
      action->setEnabled(false);
      action->setToolTip(plainToolTip(qText(*choice.unavailable)));
      continue;
    }
    // The choice is captured by value because the choices vector ends with this method while the
    // action lives on in the menu.
    connect(action, &QAction::triggered, this, [this, choice] { choose(choice); });
  }
  copyButton_->setVisible(!choices.empty());
  // The header knows the button only as a QToolButton. The cast holds because the constructor puts
  // nothing but a CopyMenuButton there.
  static_cast<CopyMenuButton*>(copyButton_)->setBusy(syncing_);

  // Without an error the text is left as it was, since the line around it is hidden anyway.
  if (syncError_) errorText_->setMarkdown(*syncError_);
  errorLine_->setVisible(syncError_.has_value());
  refreshResults();
}

// Replaces all rows and refills results_, scopes_ and targets_ in step with shown_, so that one
// index means the same entry in all four. The accessors below and refreshResults rely on this.
void MCPServerCard::rebuildRows() {
  clearLayout(rows_);
  // These point into the rows just cleared and must not outlive them.
  results_.clear();
  scopes_.clear();
  targets_.clear();
  QWidget* well = rows_->parentWidget();
  for (std::size_t index = 0; index < shown_.size(); ++index) {
    const Inventory::MCPServer& entry = shown_[index];
    // Lines go between rows only: three entries get two of them.
    if (index > 0) rows_->addWidget(new Hairline(well));
    auto* row = new QWidget(well);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 9, 12, 9);
    line->setSpacing(12);

    auto* tool = new QWidget(row);
    tool->setFixedWidth(112);
    auto* toolRow = new QHBoxLayout(tool);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(8);
    toolRow->addWidget(new ToolMark(qText(entry.tool), ToolMark::Size::small, tool));
    auto* toolName = new StudioText(qText(config_.toolName(entry.tool)), Studio::font(13, StudioWeight::medium),
                                    Studio::ink, StudioText::Lines::one, Qt::AlignLeft, tool);
    // Ignored lets the name shrink below its natural width, so a long one has to fit what the mark
    // leaves of the 112 pixels. The fixed width makes the details of all rows start at the same x.
    toolName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toolRow->addWidget(toolName, 1);
    line->addWidget(tool);

    auto* details = new QVBoxLayout;
    details->setSpacing(3);
    auto* target = new CodeText(qText(displaySafeText(shortenedHome(entry.target, config_.context().home))), 1, row);
    details->addWidget(target, 0, Qt::AlignLeft);
    targets_.push_back(target);
    auto* result = new MCPResultLabel(
        inputs_.desktop, needsProjectTrust(entry) ? MCPResultLabel::Source::project : MCPResultLabel::Source::user,
        row);
    details->addWidget(result);
    results_.push_back(result);
    const MCPScopeLook scope = mcpScope(entry, config_.context().home);
    StudioText* scopeText = nullptr;
    QWidget* scopeLine = symbolLabel(qText(scope.symbol), qText(scope.text), Studio::ink2, &scopeText, row);
    scopeLine->setToolTip(plainToolTip(qText(scope.help)));
    details->addWidget(scopeLine);
    scopes_.push_back(scopeText);
    line->addLayout(details, 1);
    line->addSpacing(12);
    // The shortened path is only for display; the button opens the full entry.path at the entry's
    // line.
    const std::string shortPath = displaySafePath(entry.path, config_.context().home);
    line->addWidget(makeOpenFileButton(
        qText(entry.path), static_cast<int>(entry.line), qText(shortPath),
        [this](const QString& path, int at) { inputs_.actions.openInEditor(path.toStdString(), at); }, row));
    rows_->addWidget(row);
  }
  // An empty well would still show as a bare box, so it is hidden when the search leaves no
  // entries.
  rows_->parentWidget()->setVisible(!shown_.empty());
  refreshResults();
}

// Looks up each shown entry by its id, once among the running checks and once among the results.
// An entry never checked gets an empty result. One shown entry under check is enough to disable
// the button for the whole card.
void MCPServerCard::refreshResults() {
  bool anyChecking = false;
  // The second bound guards the lookup in results_ should the two lists differ in length.
  for (std::size_t index = 0; index < shown_.size() && index < results_.size(); ++index) {
    const std::string id = shown_[index].id();
    const bool checking = config_.checkingMCP().contains(id);
    anyChecking = anyChecking || checking;
    const auto found = config_.mcpResults().find(id);
    const std::optional<MCPCheckResult> result =
        found == config_.mcpResults().end() ? std::nullopt : std::optional<MCPCheckResult>(found->second);
    results_[index]->setState(result, checking);
  }
  checkButton_->setEnabled(!anyChecking);
}

void MCPServerCard::choose(const MCPSyncChoice& choice) {
  // Ignores a choice while a copy runs or a dialog is open, so pending_ can't be swapped under a
  // question the user is still reading.
  if (syncing_ || confirmation_) return;
  pending_ = choice;
  const ToolNaming naming{[this](std::string_view id) { return config_.toolName(id); },
                          [this](const std::vector<std::string>& ids) {
                            return config_.toolNames(ids);
                          }};
  confirmation_ = new StudioDialog(this);
  confirmation_->setTitle(qText(mcpChoiceTitle(choice, naming)));
  confirmation_->setMessageWithCodeSpans(qText(mcpSyncNote(choice.targets)));
  QAbstractButton* copy = confirmation_->addButton("Copy Setup", StudioDialog::Role::confirm);
  // Cancel is the default button, so Return alone doesn't start a copy.
  confirmation_->setDefaultButton(confirmation_->addButton("Cancel", StudioDialog::Role::cancel));
  connect(confirmation_, &QDialog::finished, this, [this, copy] {
    // The clicked button is read while the dialog still exists. The dialog is then removed with
    // deleteLater, not delete, because this runs inside its own finished signal. Closing it in any
    // way other than "Copy Setup" drops the pending choice.
    const bool confirmed = confirmation_->clickedButton() == copy;
    confirmation_->deleteLater();
    confirmation_ = nullptr;
    if (confirmed) {
      confirmCopy();
    } else {
      pending_.reset();
    }
  });
  confirmation_->open();
}

void MCPServerCard::confirmCopy() {
  // Does nothing without a pending choice or during a run, so a repeated call can't start a second
  // one.
  if (!pending_ || syncing_) return;
  // Moved into shared ownership because the run outlasts this call: each step's callback holds the
  // choice until the next step has it.
  auto choice = std::make_shared<MCPSyncChoice>(std::move(*pending_));
  pending_.reset();
  syncing_ = true;
  syncError_.reset();
  // Shows the spinner and hides the error of an earlier run before the first copy starts.
  refresh();
  runNextCopy(std::move(choice), 0);
}

// Copies to one target and calls itself with the next index when that answers, so copies never
// overlap. With two targets it runs for index 0 and 1, and the call with index 2 clears syncing_
// and refreshes. An empty target list ends at once in the same way.
void MCPServerCard::runNextCopy(std::shared_ptr<MCPSyncChoice> choice, std::size_t index) {
  if (index >= choice->targets.size()) {
    syncing_ = false;
    refresh();
    return;
  }
  // Kept as its own copy for the callback, which names the tool in the error text.
  const std::string target = choice->targets[index];
  QFuture<std::optional<std::string>> copied =
      inputs_.mcp.copyMCPServer(choice->source, target, mcpExistingEntry(all_, target));
  // The next target starts from the GUI thread once this one has answered;
  // a card that goes meanwhile (a new inventory) copies no further.
  Tasks::apply(copied, this, [this, choice, index, target](std::optional<std::string> failure) {
    // A failure doesn't end the run; the remaining targets are still tried.
    if (failure) syncError_ = config_.toolName(target) + ": " + *failure;
    runNextCopy(choice, index + 1);
  });
}

QString MCPServerCard::subtitleText() const { return subtitle_->text(); }

QString MCPServerCard::agreementText() const { return agreement_ ? agreement_->text() : QString(); }

// Null for an index past the last row; the text accessors below return an empty string there.
MCPResultLabel* MCPServerCard::resultLabel(std::size_t entry) const {
  return entry < results_.size() ? results_[entry] : nullptr;
}

QString MCPServerCard::scopeText(std::size_t entry) const {
  return entry < scopes_.size() ? scopes_[entry]->text() : QString();
}

QString MCPServerCard::scopeHelp(std::size_t entry) const {
  // The tooltip sits on the holder symbolLabel made, not on the label itself.
  return entry < scopes_.size() ? scopes_[entry]->parentWidget()->toolTip() : QString();
}

QString MCPServerCard::targetText(std::size_t entry) const {
  // The cast holds because rebuildRows stores only CodeText widgets in targets_.
  return entry < targets_.size() ? static_cast<CodeText*>(targets_[entry])->text() : QString();
}

// The QPointer gives null once the dialog is closed or destroyed.
StudioDialog* MCPServerCard::confirmation() const { return confirmation_.data(); }

}  // namespace lanternwick
