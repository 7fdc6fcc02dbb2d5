#pragma once

// A compact whole-number stepper: minus, the value as a typed-in field, the
// unit word and plus, on a filled rounded rectangle. Every value it writes is
// clamped to its range; a value the caller set outside the range is shown as
// it is until the next write.

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace lanternwick {

struct StepperUnit {
  QString singular;
  QString plural;
};

// The unit word after a value: singular for exactly 1, plural otherwise.
QString unitWord(std::int64_t value, const StepperUnit& unit);
// "1 to 30 days": the range with the plural word.
QString stepperTooltip(std::int64_t lower, std::int64_t upper, const StepperUnit& unit);

class FocusRing;
class StepperButton;

class StudioStepper final : public QWidget {
  Q_OBJECT
 public:
  StudioStepper(std::int64_t value, std::int64_t lower, std::int64_t upper, StepperUnit unit,
                QWidget* parent = nullptr);

  std::int64_t value() const { return value_; }
  // Sets the shown value as the caller has it, without clamping.
  void setValue(std::int64_t value);
  std::int64_t clamp(std::int64_t value) const;

  QLineEdit* field() const { return field_; }
  QWidget* minusButton() const;
  QWidget* plusButton() const;
  QString unitText() const;

  void stepDown();
  void stepUp();

 signals:
  // Every write, already clamped.
  void valueChanged(std::int64_t value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void write(std::int64_t value);
  void commitField();
  void refresh();

  std::int64_t value_;
  std::int64_t lower_;
  std::int64_t upper_;
  StepperUnit unit_;
  StepperButton* minus_;
  QLineEdit* field_;
  QWidget* unitLabel_;
  StepperButton* plus_;
  FocusRing* focusRing_;
};

}  // namespace lanternwick
