#pragma once
// The right pane: for the alloy chosen in the tree, the library's version, the alloy's
// name, the number of alloys, its excitation sources and one row per element slot with its
// range (or value). The version, the sources and each value are edited in place, and every
// change goes straight into the library set.

#include <QWidget>

class CTVColorStatic;
class CVDTlApp;
class CVDTlAlloyLibrary;
class Prompter;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

class CVDTlElementView : public QWidget {
    Q_OBJECT
public:
    CVDTlElementView(CVDTlApp &app, Prompter &prompter, QWidget *parent = nullptr);

    void OnLibraryOpened();
    // Shows alloy index of the current library; -1 shows none.
    void OnShowAlloy(int index);
    void OnAlloyDeleted(int index);
    // After libraries were opened, closed or made current: an alloy of a library that is
    // no longer the current one goes, as its cells would write into the current one, and
    // the band shows the version and alloy count of the library now current.
    void FollowLibrarySet();
    void RefreshContents();
    int selectedAlloy() const { return m_selectedAlloy; }

    QTableWidget *elementList() const { return m_list; }
    CTVColorStatic *versionText() const { return m_version; }
    CTVColorStatic *sourcesText() const { return m_sources; }
    QListWidget *sourcesList() const { return m_sourcesList; }
    QLineEdit *versionEdit() const { return m_versionEdit; }
    QLabel *alloyNameText() const { return m_alloyName; }
    QLabel *alloyCountText() const { return m_alloyCount; }

    // Opens the in-place edit of an element cell (column 1 or 2), as a double click does.
    void startElementEdit(int row, int column);
    // What the in-place edit hands back.
    void applyElementText(int row, int column, const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CVDTlAlloyLibrary *library() const;
    // The library set when it holds a library; "Library not loaded! [callSite]" otherwise.
    CVDTlAlloyLibrary *loadedLibrary(int callSite) const;
    void ShowAlloy(int index);
    void ClearDisplay();
    void setColumnsFor(bool super);
    void startVersionEdit();
    void finishVersionEdit();
    void startSourcesEdit();
    void finishSourcesEdit();

    CVDTlApp &m_app;
    Prompter &m_prompter;
    QWidget *m_band = nullptr;
    CTVColorStatic *m_version = nullptr;
    QLineEdit *m_versionEdit = nullptr;
    QLabel *m_alloyName = nullptr;
    QLabel *m_alloyCount = nullptr;
    CTVColorStatic *m_sources = nullptr;
    QListWidget *m_sourcesList = nullptr;
    QTableWidget *m_list = nullptr;
    int m_selectedAlloy = -1;
    int m_shownLibraryId = -1;   // the library current when the alloy was shown
    bool m_finishingSources = false;
};
