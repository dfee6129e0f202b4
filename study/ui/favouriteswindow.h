// The favourites window: every collection file as a tree of its words; a word's fields with the
// time it was collected; Space or the play button plays its recording or speaks it; Delete or the
// remove button takes it out of its collection file after a question.
#pragma once

#include <QWidget>

#include "study/favourites.h"

class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wf {

class Dialogs;
class VoiceProfiles;

class FavouritesWindow : public QWidget {
    Q_OBJECT
  public:
    FavouritesWindow(VoiceProfiles& voices, Dialogs& dialogs, QWidget* parent = nullptr);
    ~FavouritesWindow() override;

    // Reads the collection files; false (the learner was told) when there is none.
    bool load();
    const Favourites& favourites() const { return m_favourites; }
    int selectedFavourite() const { return m_selected; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showFavourite(QTreeWidgetItem* item);
    void playSelected();
    void removeSelected();

    VoiceProfiles& m_voices;
    Dialogs& m_dialogs;
    Favourites m_favourites;
    int m_selected = 0;
    bool m_speechOpen = false;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_fields = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_remove = nullptr;
};

}  // namespace wf
