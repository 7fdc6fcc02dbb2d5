/*
 * Draws one server as a row with a port badge, command, status line, CPU and memory figures, and
 * actions. presentServerRow() turns the server and the area's state into look_, which the widgets,
 * the menu and the painting read. setServer() compares the new look with the one before and passes
 * the difference to applyLook(), so an unchanged row isn't redrawn. The stop control also follows
 * the area's stopping field by itself. Clicks, menu items and screen reader actions end in the
 * same few methods.
 */
#include "Lanternwick/Screens/Servers/ServerRow.hpp"

#include "Lanternwick/DesignSystem/AccessibleElement.hpp"
#include "Lanternwick/DesignSystem/LiveDot.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/Sparkline.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioMenu.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/OnChange.hpp"
#include "Lanternwick/Model/Seams.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"

#include <QAccessible>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

namespace lanternwick {
namespace {

// Wide enough for the lock and "Protected"; Stop and the spinner sit at its right end.
constexpr int stopSlotWidth = 80;
// Below this width a row drops its CPU sparkline, so the command keeps room.
constexpr int compactWidth = 780;

// The switch has no default, so compilers that check enum switches can point out a tone added
// later. The return after it covers a value outside the enum.
StudioTone tone(ServerRowLook::Tone tone) {
  switch (tone) {
    case ServerRowLook::Tone::accent: return StudioTone::accent;
    case ServerRowLook::Tone::green: return StudioTone::green;
    case ServerRowLook::Tone::neutral: return StudioTone::neutral;
  }
  return StudioTone::neutral;
}

// The same three tones as colours for painting the badge's stripe. Neutral becomes the faint ink3
// here, where the sparkline takes a neutral tone instead.
const StudioToken& statusToken(ServerRowLook::Tone tone) {
  switch (tone) {
    case ServerRowLook::Tone::accent: return Studio::accent;
    case ServerRowLook::Tone::green: return Studio::green;
    case ServerRowLook::Tone::neutral: return Studio::ink3;
  }
  return Studio::ink3;
}

// Takes the ink as a token rather than a fixed colour, which lets applyLook() recolour the uptime
// label later with setToken().
TokenLabel* textLabel(const QString& text, const QFont& font, const StudioToken& ink, QWidget* parent) {
  auto* label = new TokenLabel(ink, parent);
  label->setText(text);
  label->setFont(font);
  return label;
}

// The port tab at the row's leading edge: ":3000 +2" on a raised face with a
// stripe in the status colour; opens the address when it has one.
class PortBadge final : public QWidget {
 public:
  // Keeps a reference to the row's look, not a copy. The look must outlive the badge and be filled
  // in before the badge is made, because refresh() reads it right here.
  PortBadge(const ServerRowLook& look, Desktop& desktop, QWidget* parent)
      : QWidget(parent), look_(look), desktop_(desktop) {
    setFixedSize(84, 34);
    refresh();
  }
  // Has to be called after the row's look changes: painting picks the new values up through the
  // reference, but the cursor, the tooltip and the repaint don't follow by themselves.
  void refresh() {
    if (look_.portTabURL) {
      setCursor(Qt::PointingHandCursor);
      setToolTip(plainToolTip("Open " + QString::fromStdString(*look_.portTabURL) + " in your browser"));
    } else {
      // Undoes the link hints when a server loses its address, so the badge doesn't look clickable
      // while clicks do nothing.
      unsetCursor();
      setToolTip(QString());
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1-pixel outline on pixel centres, so its straight edges stay
    // sharp with antialiasing. For the 84 by 34 badge the face runs from 0.5 to 83.5 and from 0.5
    // to 33.5.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Traces the face clockwise from the top left, with square corners on the left, where the
    // stripe sits, and curves of 10 pixels on the right.
    QPainterPath shape;
    shape.moveTo(face.topLeft());
    shape.lineTo(face.right() - 10, face.top());
    shape.quadTo(face.topRight(), QPointF(face.right(), face.top() + 10));
    shape.lineTo(face.right(), face.bottom() - 10);
    shape.quadTo(face.bottomRight(), QPointF(face.right() - 10, face.bottom()));
    shape.lineTo(face.bottomLeft());
    shape.closeSubpath();
    painter.fillPath(shape, Studio::color(Studio::raised));
    painter.setPen(QPen(Studio::color(Studio::lineStrong), 1));
    painter.drawPath(shape);
    // Painted after the outline, so the stripe covers the outline's left edge.
    painter.fillRect(QRectF(0, 0, 3, height()), Studio::color(statusToken(look_.statusTone)));

    QFont big = Studio::mono(15, StudioWeight::semibold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    const QFont small = Studio::mono(11, StudioWeight::regular);
    const QString colon = ":";
    const QString first = QString::fromStdString(look_.firstPort);
    const QString more = look_.morePorts.empty() ? QString() : " " + QString::fromStdString(look_.morePorts);
    const double width =
        QFontMetricsF(big).horizontalAdvance(colon + first) + QFontMetricsF(small).horizontalAdvance(more);
    // Centres the text in the room right of the 3-pixel stripe, hence the extra 1.5. Text 40 wide
    // starts at (84 - 40) / 2 + 1.5 = 23.5 and ends at 63.5, which leaves 20.5 on either side
    // between the stripe and the right edge.
    double x = (this->width() - width) / 2 + 1.5;
    // drawText() takes a baseline, so half the capital height is added to the middle: with a
    // height of 34 and capitals of 10 it lies at 22. The smaller text shares this baseline.
    const double baseline = height() / 2.0 + QFontMetricsF(big).capHeight() / 2;
    painter.setFont(big);
    painter.setPen(Studio::color(Studio::ink3));
    painter.drawText(QPointF(x, baseline), colon);
    x += QFontMetricsF(big).horizontalAdvance(colon);
    // The port lights up under the pointer just when there is an address to open.
    painter.setPen(Studio::color(hovering_ && look_.portTabURL ? Studio::accent : Studio::ink));
    painter.drawText(QPointF(x, baseline), first);
    x += QFontMetricsF(big).horizontalAdvance(first);
    if (!more.isEmpty()) {
      painter.setFont(small);
      painter.setPen(Studio::color(Studio::ink3));
      painter.drawText(QPointF(x, baseline), more);
    }
  }
  void enterEvent(QEnterEvent*) override {
    hovering_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovering_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release and checks the position, so pressing on the badge and letting go elsewhere
    // opens nothing.
    if (look_.portTabURL && rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) {
      desktop_.openURL(*look_.portTabURL);
    }
  }

 private:
  // Refers to the owning row's look_, which is assigned in place and so stays at the same address.
  const ServerRowLook& look_;
  Desktop& desktop_;
  bool hovering_ = false;
};

// Drawn by the design system, so the row looks the same on a desktop
// without an icon theme.
StudioButton* iconButton(const QString& symbol, const QString& help, QWidget* parent) {
  // The help text doubles as the accessible name, since a button with just an icon has no text to
  // be read out. The row then replaces that name with one for its server.
  auto* button = new StudioButton(QString(), {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, parent);
  button->setIcon(symbolIcon(symbol, Studio::ink2));
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

}  // namespace

ServerRow::ServerRow(ServersArea& area, Desktop& desktop, DevServer server, QWidget* parent)
    : QWidget(parent),
      area_(area),
      desktop_(desktop),
      server_(std::move(server)),
      breathing_(this,
                 // An opacity drifting, not a shape moving: drawn again in
                 // steps of 0.05, the least a 2-pixel stripe shows.
                 {.periodMilliseconds = 1400,
                  .backAndForth = true,
                  .curve = QEasingCurve(QEasingCurve::InOutSine),
                  .steps = 11},
                 [this] { return QRegion(0, 0, 2, height()); }) {
  // The row as one element for screen readers: named by the server's spoken
  // description, with "Stop" and "Open in Browser" as its actions, and its
  // buttons as its children, so one Tab lands on is read with its name.
  setAccessibleElement(*this, {.role = QAccessible::ListItem,
                               .name = [this] { return QString::fromStdString(look_.spokenDescription); },
                               .actions = {{QStringLiteral("Stop"),
                                            [this] {
                                              stop();
                                            }},
                                           {QStringLiteral("Open in Browser"),
                                            [this] {
                                              openInBrowser();
                                            }}},
                               .showsControls = true});
  // Comes before the widgets are built: they take their first texts and states from it, and the
  // badge keeps a reference to it.
  look_ = presentServerRow(server_, area_.stopping(), area_.cpuHistory(), uptime());
  // Makes Qt repaint the row when the pointer enters or leaves it.
  setAttribute(Qt::WA_Hover);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(16);

  badge_ = new PortBadge(look_, desktop_, this);
  row->addWidget(badge_);

  auto* middle = new QVBoxLayout;
  middle->setSpacing(5);
  // Cut in the middle, so a command keeps its start and end.
  commandLabel_ = middleElidedText(qText(look_.command), Studio::mono(13, StudioWeight::regular), Studio::ink, this);
  // Ignoring the text's own width keeps a long command from forcing the row wider; the label takes
  // what is left and elides.
  commandLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  middle->addWidget(commandLabel_);
  auto* status = new QHBoxLayout;
  status->setSpacing(7);
  // A server left behind has its whole status line in the accent colour. applyLook() makes the
  // same choice again when that state flips.
  const StudioToken& statusInk = look_.leftBehind ? Studio::accent : Studio::ink2;
  toolMark_ = new ToolMark(QString::fromStdString(look_.agentToolID.value_or("")), ToolMark::Size::small, this);
  // Remembers which tool this mark was made for, so applyLook() can tell whether it needs a new
  // one.
  toolMark_->setProperty("lwTool", QString::fromStdString(look_.agentToolID.value_or("")));
  status->addWidget(toolMark_);
  // Without an agent: the lock shield of a protected server, else a terminal.
  statusSymbol_ = new SymbolView(QString::fromStdString(look_.statusSymbol), statusInk, toolMark_->sizeHint(), 11,
                                 StudioWeight::medium, this);
  status->addWidget(statusSymbol_);
  // Cut at its end when the row is narrow: the command and the actions come first.
  statusLabel_ = new StudioText(QString::fromStdString(look_.statusText), Studio::font(12, StudioWeight::regular),
                                statusInk, StudioText::Lines::one, Qt::AlignLeft, this);
  // Lets the label shrink but not grow past its text, so the dot and uptime follow it closely and
  // the stretch at the end takes the spare room.
  statusLabel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  status->addWidget(statusLabel_);
  uptimeDot_ = new LiveDot(StudioTone::muted, false, 3.0 / LiveDot::frame, this);
  status->addWidget(uptimeDot_);
  uptimeLabel_ =
      textLabel(QString::fromStdString(look_.uptimeText), Studio::mono(12, StudioWeight::regular), statusInk, this);
  status->addWidget(uptimeLabel_);
  status->addStretch(1);
  showStatusMarks();
  middle->addLayout(status);
  row->addLayout(middle, 1);

  auto* cpu = new QHBoxLayout;
  cpu->setSpacing(10);
  // The sparkline and both figures have fixed widths, so they line up from row to row and don't
  // shift as the numbers change.
  auto* sparkline = new Sparkline(look_.cpuHistory, tone(look_.sparklineTone), true, this);
  sparkline->setFixedSize(72, 22);
  cpu->addWidget(sparkline);
  sparkline_ = sparkline;
  cpuText_ =
      textLabel(QString::fromStdString(look_.cpuText), Studio::mono(12, StudioWeight::regular), Studio::ink2, this);
  cpuText_->setFixedWidth(34);
  cpu->addWidget(cpuText_);
  row->addLayout(cpu);

  auto* memory =
      textLabel(QString::fromStdString(look_.memoryText), Studio::mono(12, StudioWeight::regular), Studio::ink2, this);
  memory->setFixedWidth(70);
  memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(memory);
  memoryText_ = memory;

  auto* actions = new QHBoxLayout;
  actions->setSpacing(2);
  auto* open = iconButton("globe", "Open in browser", this);
  // Replaces the general name from iconButton() with the one in the look, so screen readers don't
  // meet the same name on each row.
  open->setAccessibleName(QString::fromStdString(look_.openName));
  connect(open, &QAbstractButton::clicked, this, &ServerRow::openInBrowser);
  actions->addWidget(open);
  auto* folder = iconButton("folder", "Show in Folder", this);
  folder->setAccessibleName(QString::fromStdString(look_.revealName));
  // Stays in place but disabled without a folder, which keeps the actions aligned with those of
  // other rows.
  folder->setEnabled(look_.folder.has_value());
  folderButton_ = folder;
  connect(folder, &QAbstractButton::clicked, this, &ServerRow::revealFolder);
  actions->addWidget(folder);

  // Holds three pages in a fixed order that refreshStopControl() relies on: 0 for the button, 1
  // for the spinner and 2 for the protected label. The fixed width keeps the row from shifting
  // when they swap.
  stopSlot_ = new QStackedWidget(this);
  stopSlot_->setFixedWidth(stopSlotWidth);
  auto* stopButton =
      new StudioButton("Stop",
                       {look_.stopIsAccent ? StudioButtonStyle::Kind::accent : StudioButtonStyle::Kind::glass,
                        StudioButtonStyle::Size::small},
                       stopSlot_);
  stopButton->setAccessibleName(QString::fromStdString(look_.stopName));
  connect(stopButton, &QAbstractButton::clicked, this, &ServerRow::stop);
  stopButton_ = stopButton;
  auto* stopHolder = new QWidget(stopSlot_);
  auto* stopLayout = new QHBoxLayout(stopHolder);
  stopLayout->setContentsMargins(0, 0, 0, 0);
  stopLayout->addStretch(1);
  stopLayout->addWidget(stopButton);
  stopSlot_->addWidget(stopHolder);
  // While the model stops it: a small spinner where Stop was.
  auto* spinnerHolder = new QWidget(stopSlot_);
  auto* spinnerLayout = new QHBoxLayout(spinnerHolder);
  spinnerLayout->setContentsMargins(0, 0, 0, 0);
  spinnerLayout->addStretch(1);
  spinner_ = new StudioSpinner(16, spinnerHolder);
  spinnerLayout->addWidget(spinner_, 0, Qt::AlignVCenter);
  stopSlot_->addWidget(spinnerHolder);
  auto* protectedHolder = new QWidget(stopSlot_);
  auto* protectedLayout = new QHBoxLayout(protectedHolder);
  protectedLayout->setContentsMargins(0, 0, 0, 0);
  protectedLayout->setSpacing(4);
  protectedLayout->addStretch(1);
  protectedLayout->addWidget(new SymbolView("lock.fill", Studio::ink3, QSize(12, 12), 11, StudioWeight::medium));
  // Made without a parent; adding it to the layout makes protectedHolder its parent and owner.
  protectedLayout->addWidget(textLabel("Protected", Studio::font(12, StudioWeight::regular), Studio::ink3, nullptr));
  protectedHolder->setToolTip("On the protected list, so Lanternwick won't stop it");
  stopSlot_->addWidget(protectedHolder);
  actions->addWidget(stopSlot_);
  row->addLayout(actions);

  // Chooses the first page once the three exist.
  refreshStopControl();
  // The page's own refresh isn't triggered by the stopping field, so without this the spinner
  // would wait for the next scan.
  onChange(area_, {ServersArea::Field::stopping}, this, [this] { refreshStopControl(); });

  updateBreathing();
}

// Animates just the rows of servers left behind, so the others don't cost timed repaints.
void ServerRow::updateBreathing() { breathing_.setWanted(look_.leftBehind); }

// Hides the marks that have nothing to show. The dot goes together with the uptime, so it isn't
// left standing as a separator with nothing after it.
void ServerRow::showStatusMarks() {
  toolMark_->setVisible(look_.agentToolID.has_value());
  statusSymbol_->setVisible(!look_.statusSymbol.empty());
  uptimeDot_->setVisible(!look_.uptimeText.empty());
  uptimeLabel_->setVisible(!look_.uptimeText.empty());
}

// The server is stored first, since working out the look reads it, and the old look is copied
// before refreshStopControl() overwrites it. Without that copy there would be nothing to compare
// with.
void ServerRow::setServer(DevServer server) {
  server_ = std::move(server);
  const ServerRowLook shown = look_;
  refreshStopControl();
  // A pass of the live loop that changes nothing the row shows repaints
  // nothing; one that does repaints the pieces it changed.
  if (look_ != shown) applyLook(shown);
}

// Takes the look shown before, while look_ already holds the new one. Texts and figures are simply
// set again; the badge, tool mark, colours, symbol and button style are touched only on a real
// difference.
void ServerRow::applyLook(const ServerRowLook& shown) {
  if (look_.firstPort != shown.firstPort || look_.morePorts != shown.morePorts ||
      look_.portTabURL != shown.portTabURL || look_.statusTone != shown.statusTone)
    static_cast<PortBadge*>(badge_)->refresh();
  commandLabel_->setText(qText(look_.command));
  const QString tool = QString::fromStdString(look_.agentToolID.value_or(""));
  // The mark is replaced as a whole when the tool changes, for example from none to some agent,
  // and otherwise left alone.
  if (toolMark_->property("lwTool").toString() != tool) {
    auto* mark = new ToolMark(tool, ToolMark::Size::small, this);
    mark->setProperty("lwTool", tool);
    // The search must be recursive, because the mark sits in the status line's layout, nested
    // inside the row's. The returned item is the caller's to delete, and the old mark itself goes
    // separately on the next line.
    delete layout()->replaceWidget(toolMark_, mark, Qt::FindChildrenRecursively);
    delete toolMark_;
    toolMark_ = mark;
  }
  statusLabel_->setText(QString::fromStdString(look_.statusText));
  uptimeLabel_->setText(QString::fromStdString(look_.uptimeText));
  // The three pieces share one ink, which depends on nothing but this state, so they are
  // recoloured together when it flips.
  if (look_.leftBehind != shown.leftBehind) {
    const StudioToken& statusInk = look_.leftBehind ? Studio::accent : Studio::ink2;
    statusLabel_->setToken(statusInk);
    statusSymbol_->setInk(statusInk);
    uptimeLabel_->setToken(statusInk);
  }
  if (look_.statusSymbol != shown.statusSymbol) statusSymbol_->setSymbol(QString::fromStdString(look_.statusSymbol));
  // Comes after the tool mark may have been replaced, so a new mark also gets its visibility.
  showStatusMarks();
  static_cast<Sparkline*>(sparkline_)->setValues(look_.cpuHistory);
  cpuText_->setText(QString::fromStdString(look_.cpuText));
  memoryText_->setText(QString::fromStdString(look_.memoryText));
  folderButton_->setEnabled(look_.folder.has_value());
  if (look_.stopIsAccent != shown.stopIsAccent)
    static_cast<StudioButton*>(stopButton_)
        ->setStudioStyle({look_.stopIsAccent ? StudioButtonStyle::Kind::accent : StudioButtonStyle::Kind::glass,
                          StudioButtonStyle::Size::small});
  // Starts or stops the breathing when the server has become, or is no longer, one left behind.
  updateBreathing();
  // The row itself paints only its wash and stripe.
  if (look_.background != shown.background) update();
}

// Works out the entire look, not just the stop control, and then turns the stack to the matching
// page. The constructor, setServer() and the stopping subscription share it.
void ServerRow::refreshStopControl() {
  look_ = presentServerRow(server_, area_.stopping(), area_.cpuHistory(), uptime());
  switch (look_.stopControl) {
    case ServerRowLook::StopControl::stopButton: stopSlot_->setCurrentIndex(0); break;
    case ServerRowLook::StopControl::progress: stopSlot_->setCurrentIndex(1); break;
    case ServerRowLook::StopControl::protectedLabel: stopSlot_->setCurrentIndex(2); break;
  }
}

// Index 1 is the spinner's page, by the order in the constructor.
bool ServerRow::showsProgress() const { return stopSlot_->currentIndex() == 1; }

// Shared by the button, the menu item and the screen reader action. The spinner isn't shown from
// here: it appears once the area reports the server as stopping.
void ServerRow::stop() { area_.stopServer(server_); }

std::optional<std::string> ServerRow::uptime() const {
  // A default Date stands for an unknown start time. Counting from it would give a meaningless
  // duration, so no uptime is passed on.
  if (server_.process.startTime == Date{}) return std::nullopt;
  // Uses the area's clock rather than the system's, so the uptime agrees with the model's idea of
  // now.
  return compactDuration(server_.process.startTime, area_.context().clock.now());
}

void ServerRow::openInBrowser() {
  // Without an address this does nothing, which matters because the globe button isn't disabled in
  // that case.
  if (look_.openURL) desktop_.openURL(*look_.openURL);
}

void ServerRow::revealFolder() {
  // The check also covers callers other than the folder button, which is disabled when there is no
  // folder.
  if (look_.folder) desktop_.reveal(*look_.folder);
}

void ServerRow::copyProcessID() { desktop_.copyText(look_.processIDText); }

// Builds a fresh menu from the current look, so the items and their enabled states fit the server
// at that moment. The caller decides when it is deleted.
StudioMenu* ServerRow::makeMenu() {
  auto* menu = new StudioMenu(this);
  for (const ServerRowLook::MenuItem& item : look_.menu) {
    if (item.isDivider()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(item.text));
    action->setEnabled(item.enabled);
    // Items are tied to methods by their exact text. Rewording one in the look without changing it
    // here leaves an item that does nothing when chosen.
    if (item.text == "Open in Browser") connect(action, &QAction::triggered, this, &ServerRow::openInBrowser);
    if (item.text == "Show in Folder") connect(action, &QAction::triggered, this, &ServerRow::revealFolder);
    if (item.text == "Copy Process ID") connect(action, &QAction::triggered, this, &ServerRow::copyProcessID);
    if (item.text == "Stop") connect(action, &QAction::triggered, this, &ServerRow::stop);
  }
  return menu;
}

void ServerRow::contextMenuEvent(QContextMenuEvent* event) {
  StudioMenu* menu = makeMenu();
  // A menu is made for each opening and belongs to the row, so without this the old ones would
  // pile up until the row is deleted.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup() returns at once, so the live updates go on while the menu is open.
  menu->popup(event->globalPos());
}

void ServerRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit itself still counts as wide: at 780 the sparkline shows, at 779 it is hidden and its
  // room goes to the command.
  sparkline_->setVisible(width() >= compactWidth);
}

void ServerRow::enterEvent(QEnterEvent*) {
  // Read by paintEvent(), where it has an effect just on rows without the left-behind wash.
  hovering_ = true;
  update();
}

void ServerRow::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void ServerRow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Goes first, so the wash and the stripe are painted over whatever it draws.
  breathing_.paintBeneath(painter, event->region());
  if (look_.background == ServerRowLook::Background::leftBehindWash) {
    // The wash fades out at 55 percent of the width: in a row 800 wide it is fully transparent
    // from 440 on, so the figures and buttons on the right keep a plain background.
    QLinearGradient wash(0, 0, width() * 0.55, 0);
    wash.setColorAt(0, Studio::color(Studio::accentWash));
    wash.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), wash);
    // The stripe breathes between 0.45 and 1.
    const double opacity = breathing_.running() ? 0.45 + 0.55 * breathing_.phase() : 1.0;
    // A phase of 0 gives an opacity of 0.45, 0.5 gives 0.725 and 1 gives full strength; with the
    // animation stopped the stripe is solid. Its 2 pixels match the region given to breathing_ in
    // the constructor, so widening one means widening the other.
    painter.fillRect(QRectF(0, 0, 2, height()), Studio::color(Studio::accent, opacity));
  } else if (hovering_) {
    // Comes second to the wash, so a server left behind keeps its colour under the pointer.
    painter.fillRect(rect(), Studio::color(Studio::hover));
  }
}

}  // namespace lanternwick
