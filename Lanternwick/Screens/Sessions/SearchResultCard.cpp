/*
 * Turns one search result into a card and carries out its three actions through the desktop input.
 * The constructor builds a lasting frame, and rebuild derives look_ from the result and fills the
 * frame with a fresh body, so a new result replaces the body while the outer card stays. Matching
 * passages become rich text through highlightedSnippet, which is run again whenever the appearance
 * changes. The "Copied" state lives in the card, not in its button, and therefore outlasts a
 * rebuild.
 */
#include "Lanternwick/Screens/Sessions/SearchResultCard.hpp"

#include "Lanternwick/DesignSystem/Appearance.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/StudioWell.hpp"
#include "Lanternwick/DesignSystem/Symbols.hpp"
#include "Lanternwick/DesignSystem/TokenLabel.hpp"
#include "Lanternwick/DesignSystem/ToolMark.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "RuleEngine/Text/DisplayText.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace lanternwick {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The token's colour now, as CSS: rich text holds it as written, so a snippet
// is written again when the appearance changes.
QString cssColor(const StudioToken& token, double opacity = 1.0) {
  const QColor color = Studio::color(token, opacity);
  // Numbers put in by arg without the L flag ignore the locale, so the alpha keeps a decimal
  // point, as CSS needs.
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

// "YOU" or "AGENT" on its tinted rounded rectangle, at the start of a 56-wide box.
class RoleBadge final : public QWidget {
 public:
  // The box has one size for both roles, so the snippets beside the badges start at the same
  // column; the painted badge is only as wide as its text plus 14.
  explicit RoleBadge(bool fromUser) : fromUser_(fromUser) { setFixedSize(56, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = Studio::font(10, StudioWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QString text = fromUser_ ? QStringLiteral("YOU") : QStringLiteral("AGENT");
    const QFontMetricsF metrics(font);
    const QRectF badge(0, 0, metrics.horizontalAdvance(text) + 14, metrics.height() + 6);
    QPainterPath shape;
    shape.addRoundedRect(badge, 6, 6);
    painter.fillPath(shape, fromUser_ ? Studio::color(Studio::hover) : Studio::color(Studio::blue, 0.12));
    painter.setFont(font);
    painter.setPen(Studio::color(fromUser_ ? Studio::ink2 : Studio::blue));
    painter.drawText(badge, Qt::AlignCenter, text);
  }

 private:
  bool fromUser_;
};

}  // namespace

QString highlightedSnippet(const std::string& snippet, const QString& query) {
  const QString open = QStringLiteral("<span style=\"font-weight:600; color:%1; background-color:%2;\">")
                           .arg(cssColor(Studio::ink), cssColor(Studio::blue, 0.24));
  // Without pre-wrap, rich text would fold line breaks and runs of spaces in the snippet.
  QString html = QStringLiteral("<span style=\"white-space:pre-wrap;\">");
  std::size_t at = 0;
  // The ranges are byte offsets into the UTF-8 snippet and must come in ascending order without
  // overlap, or begin - at would wrap around. For "run tests now" with the range 4 to 9, the
  // pieces are "run ", the marked "tests" and " now". Each piece is escaped after it is cut, since
  // escaping first would shift the offsets.
  for (const auto& [begin, end] : snippetHighlights(snippet, query.toStdString())) {
    html += QString::fromStdString(snippet.substr(at, begin - at)).toHtmlEscaped();
    html += open + QString::fromStdString(snippet.substr(begin, end - begin)).toHtmlEscaped() + "</span>";
    at = end;
  }
  // With no ranges this is the whole snippet; when the last range ends the snippet, it is empty.
  html += QString::fromStdString(snippet.substr(at)).toHtmlEscaped();
  return html + "</span>";
}

SearchResultCard::SearchResultCard(const SessionsScreen::Inputs& inputs, SessionStore::SearchResult result,
                                   QString query, QWidget* parent)
    : QWidget(parent), inputs_(inputs), result_(std::move(result)), query_(std::move(query)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // This holder stays for the card's lifetime; rebuild swaps only the body inside it.
  content_ = new QWidget;
  new QVBoxLayout(content_);
  content_->layout()->setContentsMargins(0, 0, 0, 0);
  card_ = new StudioCard(content_, 16, 0);
  layout->addWidget(card_);
  rebuild();
}

void SearchResultCard::setResult(SessionStore::SearchResult result, QString query) {
  // An unchanged result keeps its widgets, and with them any text the user has selected in a
  // snippet.
  if (result == result_ && query == query_) return;
  result_ = std::move(result);
  query_ = std::move(query);
  rebuild();
}

void SearchResultCard::rebuild() {
  look_ = presentSearchResult(result_, inputs_.config.toolName(result_.tool), inputs_.context.home);
  // The body goes at once, taking its buttons and snippet labels with it, so rebuild must not run
  // from a click handler of one of those buttons. On the first call body_ is null and the delete
  // does nothing.
  delete body_;
  body_ = new QWidget;
  content_->layout()->addWidget(body_);
  // These pointed into the deleted body. The copy and folder buttons are made again only if the
  // look has a command or a folder, so null means absent.
  copy_ = transcript_ = folder_ = nullptr;

  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new ToolMark(qtext(result_.tool), ToolMark::Size::large));
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* project = new StudioText(qtext(look_.projectName), Studio::font(15, StudioWeight::semibold), Studio::ink);
  // Ignored drops the text's width from the layout's demands, so a long project name can't force
  // the card wider.
  project->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  names->addWidget(project);
  auto* source = middleElidedText(qtext(look_.sourceLine), Studio::mono(11, StudioWeight::regular), Studio::ink3);
  source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  names->addWidget(source);
  header->addLayout(names, 1);
  if (look_.date)
    header->addWidget(new StudioText(qText(*look_.date), Studio::mono(12, StudioWeight::regular), Studio::ink3));
  column->addLayout(header);

  auto* well = new StudioWell;
  auto* matches = new QVBoxLayout(well);
  matches->setContentsMargins(14, 14, 14, 14);
  matches->setSpacing(10);
  for (const SearchResultLook::Match& match : look_.matches) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new RoleBadge(match.fromUser), 0, Qt::AlignTop);
    auto* snippet = new TokenLabel(Studio::ink2);
    // snippetTexts finds the labels by this name.
    snippet->setObjectName(QStringLiteral("snippet"));
    snippet->setTextFormat(Qt::RichText);
    snippet->setText(highlightedSnippet(match.snippet, query_));
    // The snippet is the connection's context, so deleting it with the body ends the connection.
    // Text and query are captured as copies because look_ and query_ may be replaced later.
    connect(&Appearance::shared(), &Appearance::changed, snippet,
            [snippet, text = match.snippet, query = query_] { snippet->setText(highlightedSnippet(text, query)); });
    snippet->setWordWrap(true);
    snippet->setFont(Studio::font(13, StudioWeight::regular));
    snippet->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    snippet->setOpenExternalLinks(false);
    line->addWidget(snippet, 1);
    matches->addLayout(line);
  }
  column->addWidget(well);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  if (look_.resumeCommand) {
    copy_ = new StudioButton(QString(), {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small});
    // The tooltip shows the command as displaySafeText returns it, while copyResumeCommand puts
    // the unaltered command on the clipboard.
    copy_->setToolTip(plainToolTip(qtext(displaySafeText(*look_.resumeCommand))));
    connect(copy_, &QAbstractButton::clicked, this, &SearchResultCard::copyResumeCommand);
    actions->addWidget(copy_);
  }
  transcript_ = new StudioButton(QStringLiteral("Show transcript"),
                                 {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small});
  connect(transcript_, &QAbstractButton::clicked, this, &SearchResultCard::showTranscript);
  actions->addWidget(transcript_);
  if (look_.folder) {
    folder_ = new StudioButton(QStringLiteral("Show folder"),
                               {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small});
    connect(folder_, &QAbstractButton::clicked, this, &SearchResultCard::showFolder);
    actions->addWidget(folder_);
  }
  actions->addStretch(1);
  column->addLayout(actions);
  // The new copy button has no text or icon yet; this sets them from copied_, so a rebuild during
  // the wait still shows "Copied".
  showCopied();
}

void SearchResultCard::showCopied() {
  if (!copy_) return;
  copy_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy resume command"));
  copy_->setIcon(symbolIcon(copied_ ? QStringLiteral("checkmark") : QStringLiteral("terminal"), Studio::ink2));
}

void SearchResultCard::copyResumeCommand() {
  // The method is public and can be called when no copy button exists.
  if (!look_.resumeCommand) return;
  inputs_.desktop.copyText(*look_.resumeCommand);
  copied_ = true;
  showCopied();
  // Each copy starts a wait of its own; the first to end clears "Copied".
  firstWait_ = inputs_.context.scheduler.schedule(1.5, this, [this] {
    copied_ = false;
    showCopied();
  });
}

void SearchResultCard::showTranscript() { inputs_.desktop.reveal(look_.transcript); }

void SearchResultCard::showFolder() {
  if (look_.folder) inputs_.desktop.reveal(*look_.folder);
}

QStringList SearchResultCard::snippetTexts() const {
  QStringList texts;
  // Searching from content_ works across rebuilds: the old body is already deleted, so only
  // current labels are found.
  for (QLabel* label : content_->findChildren<QLabel*>(QStringLiteral("snippet"))) texts << label->text();
  return texts;
}

// Qt sends the parent no leave event when the pointer moves onto a child, so the card stays
// highlighted over its buttons and snippets.
void SearchResultCard::enterEvent(QEnterEvent*) { card_->setHovering(true); }

void SearchResultCard::leaveEvent(QEvent*) { card_->setHovering(false); }

}  // namespace lanternwick
