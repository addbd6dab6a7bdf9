// Each band tool is an action of its own, so that two bands can show one tool with different
// captions and tips; every action of a tool raises ToolClick with the tool's key. Shortcuts
// are only shown on the actions (in menus); they act through HandleKeyDown, where the window
// hands its keys over, so a tool on two bands answers its key once.
#include "ui/CommandBar.h"
#include "ui/AccessibleFactory.h"

#include "vb/Error.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// The source named by every error this control raises.
const QString Source = u"CommandBar"_s;

// Raises error 5 with a message such as: Tool "Save" does not exist.
[[noreturn]] void RaiseUnknownKey(const QString& what, const QString& key)
{
    throw vb::Error(vb::err::InvalidCall, Source, u"%1 \"%2\" does not exist"_s.arg(what, key));
}

bool SameKey(const QString& a, const QString& b)
{
    // Keys match without regard to case, so "save" and "SAVE" name the same tool or band.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

template <class Item>
Item* FindByKey(std::vector<Item>& items, const QString& key)
{
    // Linear search, returning the first match. The pointer points into the vector and holds only
    // until the vector grows.
    for (Item& item : items) {
        if (SameKey(item.key, key))
            return &item;
    }
    return nullptr;
}

// A menu shows its caption as its title, mnemonic and all; the bars show none, so theirs is
// the caption as read, and each band is named by it.
void ShowCaption(QWidget* band, const QString& caption)
{
    // For "&File", the name read aloud and a bar's window title are "File", while a menu's title
    // keeps "&File" so its mnemonic shows.
    const QString name = AccessibleCaption(caption);
    band->setAccessibleName(name);
    if (auto* menu = qobject_cast<QMenu*>(band))
        menu->setTitle(caption);
    else
        band->setWindowTitle(name);
}

} // namespace

CommandBar::CommandBar(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    // No margins or spacing, so the bands stack flush. The fixed vertical policy keeps the control
    // at the height of its bands.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CommandBar::~CommandBar() = default;

CommandBar::Tool* CommandBar::FindTool(const QString& key)
{
    return FindByKey(m_tools, key);
}

const CommandBar::Tool* CommandBar::FindTool(const QString& key) const
{
    // The const lookups share the non-const ones.
    return const_cast<CommandBar*>(this)->FindTool(key);
}

CommandBar::Tool& CommandBar::ToolOf(const QString& key)
{
    Tool* tool = FindTool(key);
    if (!tool)
        RaiseUnknownKey(u"Tool"_s, key);
    return *tool;
}

const CommandBar::Tool& CommandBar::ToolOf(const QString& key) const
{
    return const_cast<CommandBar*>(this)->ToolOf(key);
}

CommandBar::Band* CommandBar::FindBand(const QString& bandKey)
{
    return FindByKey(m_bands, bandKey);
}

const CommandBar::Band* CommandBar::FindBand(const QString& bandKey) const
{
    return const_cast<CommandBar*>(this)->FindBand(bandKey);
}

CommandBar::Band& CommandBar::BandOf(const QString& bandKey)
{
    Band* band = FindBand(bandKey);
    if (!band)
        RaiseUnknownKey(u"Band"_s, bandKey);
    return *band;
}

const CommandBar::Band& CommandBar::BandOf(const QString& bandKey) const
{
    return const_cast<CommandBar*>(this)->BandOf(bandKey);
}

CommandBar::BandTool& CommandBar::BandToolOf(const QString& bandKey, const QString& toolKey)
{
    // The band is checked first, so an unknown band is reported as such before its tools are
    // searched.
    Band& band = BandOf(bandKey);
    for (BandTool& bandTool : band.tools) {
        if (SameKey(bandTool.toolKey, toolKey))
            return bandTool;
    }
    // RaiseUnknownKey never returns, so no value is needed after it.
    RaiseUnknownKey(u"Tool of band %1"_s.arg(band.key), toolKey);
}

const CommandBar::BandTool& CommandBar::BandToolOf(const QString& bandKey, const QString& toolKey) const
{
    return const_cast<CommandBar*>(this)->BandToolOf(bandKey, toolKey);
}

void CommandBar::AddTool(const QString& key, const QString& caption)
{
    // A key that differs only in case counts as taken.
    if (FindTool(key))
        throw vb::Error(vb::err::InvalidCall, Source, u"Tool \"%1\" exists already"_s.arg(key));
    // A new tool is visible and has no tip, shortcut or drop-down. It appears nowhere until
    // AddBandTool places it on a band.
    m_tools.push_back({key, caption, {}, {}, {}, true});
}

bool CommandBar::HasTool(const QString& key) const
{
    return FindTool(key) != nullptr;
}

void CommandBar::SetToolCaption(const QString& key, const QString& caption)
{
    Tool& tool = ToolOf(key);
    tool.caption = caption;
    // Each setter stores the value and then updates every action showing the tool.
    RefreshTool(tool);
}

QString CommandBar::ToolCaption(const QString& key) const
{
    return ToolOf(key).caption;
}

void CommandBar::SetToolTip(const QString& key, const QString& tip)
{
    Tool& tool = ToolOf(key);
    tool.tip = tip;
    RefreshTool(tool);
}

QString CommandBar::ToolTip(const QString& key) const
{
    return ToolOf(key).tip;
}

void CommandBar::SetToolShortcut(const QString& key, const QKeySequence& shortcut)
{
    Tool& tool = ToolOf(key);
    tool.shortcut = shortcut;
    RefreshTool(tool);
}

void CommandBar::SetToolDropDown(const QString& key, const QString& bandKey)
{
    Tool& tool = ToolOf(key);
    // Only a Popup band's widget is a QMenu, and that is what the action's menu needs.
    if (BandOf(bandKey).kind != BandKind::Popup)
        throw vb::Error(vb::err::InvalidCall, Source, u"Band \"%1\" is no drop-down band"_s.arg(bandKey));
    // The drop-down is kept by key and looked up again on each refresh.
    tool.dropDown = bandKey;
    RefreshTool(tool);
}

void CommandBar::SetToolVisible(const QString& key, bool visible)
{
    Tool& tool = ToolOf(key);
    tool.visible = visible;
    RefreshTool(tool);
}

bool CommandBar::IsToolVisible(const QString& key) const
{
    return ToolOf(key).visible;
}

void CommandBar::AddBand(const QString& bandKey, BandKind kind, const QString& caption)
{
    if (FindBand(bandKey))
        throw vb::Error(vb::err::InvalidCall, Source, u"Band \"%1\" exists already"_s.arg(bandKey));
    QWidget* widget = nullptr;
    switch (kind) {
    case BandKind::MenuBar: {
        auto* menuBar = new QMenuBar(this);
        // The bar belongs to this window, also where the desktop offers a global menu.
        menuBar->setNativeMenuBar(false);
        m_layout->addWidget(menuBar);
        widget = menuBar;
        break;
    }
    case BandKind::Popup: {
        // A popup menu is not put in the layout; it shows only when a tool opens it.
        auto* menu = new QMenu(this);
        menu->setToolTipsVisible(true);
        widget = menu;
        break;
    }
    case BandKind::ToolBar: {
        auto* toolBar = new QToolBar(this);
        // Tools on a toolbar show their caption as text, with no icon.
        toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolBar->setMovable(false);
        m_layout->addWidget(toolBar);
        widget = toolBar;
        break;
    }
    }
    // The band's widget is parented to this control, which therefore owns it.
    widget->setObjectName(bandKey);
    ShowCaption(widget, caption);
    m_bands.push_back({bandKey, kind, caption, widget, {}});
}

bool CommandBar::HasBand(const QString& bandKey) const
{
    return FindBand(bandKey) != nullptr;
}

void CommandBar::SetBandCaption(const QString& bandKey, const QString& caption)
{
    Band& band = BandOf(bandKey);
    band.caption = caption;
    ShowCaption(band.widget, caption);
}

QString CommandBar::BandCaption(const QString& bandKey) const
{
    return BandOf(bandKey).caption;
}

void CommandBar::AddBandTool(const QString& bandKey, const QString& toolKey)
{
    Band& band = BandOf(bandKey);
    const Tool& tool = ToolOf(toolKey);
    // A tool can stand on a band only once, but it can stand on several bands.
    if (std::any_of(band.tools.begin(), band.tools.end(), [&](const BandTool& t) { return SameKey(t.toolKey, toolKey); }))
        throw vb::Error(vb::err::InvalidCall, Source, u"Tool \"%1\" is on band %2 already"_s.arg(toolKey, band.key));
    // The action is parented to the band's widget, so it goes away with the band.
    auto* action = new QAction(band.widget);
    // For band "Main" and tool "Save", the action is named "Main.Save".
    action->setObjectName(band.key + u'.' + tool.key);
    // Shown in menus; acting through HandleKeyDown only.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The key is captured by value, so the lambda never points into m_tools, which may reallocate.
    const QString key = tool.key;
    connect(action, &QAction::triggered, this, [this, key] { Q_EMIT ToolClick(key); });
    band.widget->addAction(action);
    // The band tool starts with no caption or tip of its own, so it shows the tool's until told
    // otherwise.
    band.tools.push_back({tool.key, {}, {}, false, false, action});
    // The action is refreshed from the stored element once it is in the band's list.
    RefreshAction(tool, band.tools.back());
}

void CommandBar::SetBandToolCaption(const QString& bandKey, const QString& toolKey, const QString& caption)
{
    BandTool& bandTool = BandToolOf(bandKey, toolKey);
    bandTool.caption = caption;
    // The flag keeps this caption even after a later SetToolCaption on the tool.
    bandTool.ownCaption = true;
    RefreshAction(ToolOf(toolKey), bandTool);
}

void CommandBar::SetBandToolTip(const QString& bandKey, const QString& toolKey, const QString& tip)
{
    BandTool& bandTool = BandToolOf(bandKey, toolKey);
    bandTool.tip = tip;
    bandTool.ownTip = true;
    RefreshAction(ToolOf(toolKey), bandTool);
}

QString CommandBar::BandToolCaption(const QString& bandKey, const QString& toolKey) const
{
    // The action's text is kept current by RefreshAction, so it already is either the band tool's
    // own caption or the tool's.
    return BandToolAction(bandKey, toolKey)->text();
}

QString CommandBar::BandToolTip(const QString& bandKey, const QString& toolKey) const
{
    const BandTool& bandTool = BandToolOf(bandKey, toolKey);
    // Same rule as RefreshAction: the band tool's own tip once set, else the tool's.
    return bandTool.ownTip ? bandTool.tip : ToolOf(toolKey).tip;
}

QAction* CommandBar::BandToolAction(const QString& bandKey, const QString& toolKey) const
{
    return BandToolOf(bandKey, toolKey).action;
}

QWidget* CommandBar::BandWidget(const QString& bandKey) const
{
    return BandOf(bandKey).widget;
}

void CommandBar::RefreshTool(const Tool& tool)
{
    // Every band is checked, and each band holds the tool at most once.
    for (Band& band : m_bands) {
        for (BandTool& bandTool : band.tools) {
            if (SameKey(bandTool.toolKey, tool.key))
                RefreshAction(tool, bandTool);
        }
    }
}

void CommandBar::RefreshAction(const Tool& tool, const BandTool& bandTool)
{
    QAction* action = bandTool.action;
    action->setText(bandTool.ownCaption ? bandTool.caption : tool.caption);
    const QString tip = bandTool.ownTip ? bandTool.tip : tool.tip;
    // Without a tip of its own an action's tooltip is its caption.
    action->setToolTip(tip);
    action->setStatusTip(tip);
    // With WidgetShortcut context the shortcut is shown next to the item in menus but does not
    // fire through the action.
    action->setShortcut(tool.shortcut);
    const Band* dropDown = tool.dropDown.isEmpty() ? nullptr : FindBand(tool.dropDown);
    // A tool with no drop-down, or whose band is not found, gets its menu removed.
    action->setMenu(dropDown ? qobject_cast<QMenu*>(dropDown->widget) : nullptr);
    action->setVisible(tool.visible);
    // A hidden tool is disabled as well, so neither a click nor its mnemonic can choose it.
    action->setEnabled(tool.visible);
}

bool CommandBar::HandleKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // For Ctrl held and Key_S, this builds the sequence Ctrl+S.
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key)));
    for (const Tool& tool : m_tools) {
        // Tools are tried in the order they were added, and only the first one that matches fires.
        // ExactMatch means a key that only starts a longer sequence does not count.
        if (tool.visible && !tool.shortcut.isEmpty() && tool.shortcut.matches(pressed) == QKeySequence::ExactMatch) {
            // Remembering the key lets HandleKeyUp answer for the key's release as well.
            m_handledKey = key;
            Q_EMIT ToolClick(tool.key);
            return true;
        }
    }
    return false;
}

bool CommandBar::HandleKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Only the key is compared, not the modifiers. Zero means no key is pending, and the claim is
    // answered once and then cleared.
    if (m_handledKey == 0 || key != m_handledKey)
        return false;
    m_handledKey = 0;
    return true;
}

} // namespace ui
