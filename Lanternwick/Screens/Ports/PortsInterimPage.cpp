/*
 * Lists the model's development servers as rows in one card. The constructor builds the frame,
 * fills it once and then listens to the model; rebuild() throws away the old rows and reads the
 * whole list again, so nothing is carried over between two fills.
 */
#include "Lanternwick/Screens/Ports/PortsInterimPage.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Ports/ServerRow.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace lanternwick {
namespace {

// The 1-point line between two rows.
class Hairline final : public QWidget {
 public:
  explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Studio::color(Studio::line)); }
};

}  // namespace

PortsInterimPage::PortsInterimPage(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::ports)));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 16, 24, 24);
  rows_ = new QWidget;
  // Constructing the layout with rows_ installs it there, which is why later code reaches it
  // through rows_->layout().
  new QVBoxLayout(rows_);
  rows_->layout()->setContentsMargins(0, 0, 0, 0);
  rows_->layout()->setSpacing(0);
  column->addWidget(new StudioCard(rows_));
  column->addStretch(1);
  const std::string_view title = sectionTitle(Section::ports);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(),
                                   content));
  rebuild();
  connect(&model_, &Area::changed, this, [this](Field field) {
    if (field == Field::servers) rebuild();
  });
}

// Hairlines are not counted. The number holds right after a rebuild because old rows are deleted
// at once, not later.
int PortsInterimPage::rowCount() const { return static_cast<int>(rows_->findChildren<ServerRow*>().size()); }

void PortsInterimPage::rebuild() {
  QLayout* layout = rows_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // takeAt gives up only the layout item; the widget would stay a child of rows_, still visible
    // and counted, so both are deleted.
    delete item->widget();
    delete item;
  }
  // Lines go between rows only: three servers give three rows and two hairlines, and an empty list
  // gives nothing.
  bool first = true;
  for (const DevServer& server : model_.devServers()) {
    if (!first) layout->addWidget(new Hairline(rows_));
    first = false;
    layout->addWidget(new ServerRow(model_, server, rows_));
  }
}

}  // namespace lanternwick
