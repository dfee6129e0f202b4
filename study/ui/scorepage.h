// The score page "Wordfern成绩页": a read-only box with the text it is given (the review test's
// score, or the end-of-cycle message of the study window).
#pragma once

#include <QWidget>
#include <string>

class QTextEdit;

namespace wf {

class ScorePage : public QWidget {
    Q_OBJECT
  public:
    // The text's CR LF line breaks are shown as line breaks.
    explicit ScorePage(const std::string& text, QWidget* parent = nullptr);

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QTextEdit* m_box = nullptr;
};

}  // namespace wf
