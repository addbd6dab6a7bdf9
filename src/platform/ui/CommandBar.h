// The toolbar-menu control: one widget holding a window's menu bar, its drop-down menus and
// its toolbars, built from named tools placed on named bands, over QMenuBar, QMenu, QToolBar
// and QAction.
//
// In short:
// - A tool is known by its key (compared without regard to case) and has a caption, a tip
//   and optionally a shortcut and a drop-down band (AddTool, SetToolCaption, SetToolTip,
//   SetToolShortcut, SetToolDropDown).
// - A band is known by its key too: BandKind::MenuBar (a menu bar), Popup (a drop-down menu
//   another tool opens) or ToolBar (AddBand, SetBandCaption). Menu bars and toolbars stack in
//   the control in the order they were added. A band's caption, without its mnemonic mark,
//   is the name a screen reader reads for it.
// - AddBandTool places a tool on a band. A band tool shows its own caption and tip when it
//   was given one (SetBandToolCaption, SetBandToolTip), else the tool's.
// - SetToolVisible(key, false) switches a tool off on every band: neither shown nor usable,
//   its shortcut included.
// - Events (signals): ToolClick(key) when a tool is chosen by click, menu or shortcut.
// - A window hands the keys it receives to HandleKeyDown/HandleKeyUp; a key that is a shortcut
//   of a tool that is switched on raises ToolClick and both calls answer true for it.
//   Captions may mark a mnemonic with "&"; Alt with the letter opens a menu-bar tool's menu.
// An unknown tool or band key raises error 5 naming it.
#pragma once

#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QVBoxLayout;

namespace ui {

class CommandBar : public QWidget
{
    Q_OBJECT

public:
    enum class BandKind { MenuBar, Popup, ToolBar };

    explicit CommandBar(QWidget* parent = nullptr);
    ~CommandBar() override;

    void AddTool(const QString& key, const QString& caption = {});
    bool HasTool(const QString& key) const;
    void SetToolCaption(const QString& key, const QString& caption);
    QString ToolCaption(const QString& key) const;
    void SetToolTip(const QString& key, const QString& tip);
    QString ToolTip(const QString& key) const;
    void SetToolShortcut(const QString& key, const QKeySequence& shortcut);
    // The popup band the tool opens (on a menu bar: its menu; elsewhere: a sub-menu).
    void SetToolDropDown(const QString& key, const QString& bandKey);
    void SetToolVisible(const QString& key, bool visible);
    bool IsToolVisible(const QString& key) const;

    void AddBand(const QString& bandKey, BandKind kind, const QString& caption = {});
    bool HasBand(const QString& bandKey) const;
    void SetBandCaption(const QString& bandKey, const QString& caption);
    QString BandCaption(const QString& bandKey) const;

    void AddBandTool(const QString& bandKey, const QString& toolKey);
    void SetBandToolCaption(const QString& bandKey, const QString& toolKey, const QString& caption);
    void SetBandToolTip(const QString& bandKey, const QString& toolKey, const QString& tip);
    // What the band shows for the tool.
    QString BandToolCaption(const QString& bandKey, const QString& toolKey) const;
    QString BandToolTip(const QString& bandKey, const QString& toolKey) const;
    // The action standing for the tool on the band (object name "<band>.<tool>").
    QAction* BandToolAction(const QString& bandKey, const QString& toolKey) const;

    // The widget showing a band: a QMenuBar, QMenu or QToolBar.
    QWidget* BandWidget(const QString& bandKey) const;

    bool HandleKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool HandleKeyUp(int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void ToolClick(const QString& key);

private:
    struct Tool
    {
        QString key;
        QString caption;
        QString tip;
        QKeySequence shortcut;
        QString dropDown;
        bool visible = true;
    };
    struct BandTool
    {
        QString toolKey;
        QString caption;
        QString tip;
        bool ownCaption = false;
        bool ownTip = false;
        QAction* action = nullptr;
    };
    struct Band
    {
        QString key;
        BandKind kind;
        QString caption;
        QWidget* widget = nullptr;
        std::vector<BandTool> tools;
    };

    Tool* FindTool(const QString& key);
    const Tool* FindTool(const QString& key) const;
    Tool& ToolOf(const QString& key);
    const Tool& ToolOf(const QString& key) const;
    Band* FindBand(const QString& bandKey);
    const Band* FindBand(const QString& bandKey) const;
    Band& BandOf(const QString& bandKey);
    const Band& BandOf(const QString& bandKey) const;
    BandTool& BandToolOf(const QString& bandKey, const QString& toolKey);
    const BandTool& BandToolOf(const QString& bandKey, const QString& toolKey) const;
    // Brings every action standing for the tool up to date.
    void RefreshTool(const Tool& tool);
    void RefreshAction(const Tool& tool, const BandTool& bandTool);

    QVBoxLayout* m_layout;
    std::vector<Tool> m_tools;
    std::vector<Band> m_bands;
    // The key whose key-down raised a tool; its key-up is ours too.
    int m_handledKey = 0;
};

} // namespace ui
