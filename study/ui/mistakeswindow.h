// 错词本: the words the learner forgot after knowing them or missed, most lapses first, with
// their meanings and last answer; 复习这些词 starts a review test over them at once.
#pragma once

#include <QStringList>
#include <QWidget>
#include <string>

#include "platform/clock.h"

class QTreeWidget;

namespace wf {

class Notifier;

class MistakesWindow : public QWidget {
    Q_OBJECT
  public:
    MistakesWindow(std::string section, const Clock& clock, Notifier& notifier,
                   QWidget* parent = nullptr);

    // The words listed, in their order.
    QStringList words() const;

  signals:
    void reviewWanted(const QStringList& words);

  private:
    QTreeWidget* m_tree = nullptr;
};

}  // namespace wf
