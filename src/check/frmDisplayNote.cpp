// The note viewer's loading, span marking, toolbar and saving.
#include "check/frmDisplayNote.h"

#include "check/DisplayViewer.h"
#include "shared/EventGuard.h"
#include "shared/mdlLanguage.h"
#include "ui_frmDisplayNote.h"
#include "vb/vb.h"

#include <QLabel>
#include <QTextCursor>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

const QString Indent = u"    "_s;
const QString OpenMark = u"@*"_s;
const QString CloseMark = u"*@"_s;

} // namespace

// The editor and the toolbar's buttons are wired once, here; the text is loaded only when the
// window is first shown.
frmDisplayNote::frmDisplayNote(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmDisplayNote>())
{
    ui->setupUi(this);
    m_statusPanel = DisplayViewer::AddStatusPanel(ui->StatusBar);
    DisplayViewer::ConnectButtons(this, ui->tb, [this] { SaveFile(); });
}

frmDisplayNote::~frmDisplayNote() = default;

void frmDisplayNote::showEvent(QShowEvent* e)
{
    // m_loaded keeps Form_Load to the first showing, so showing the window again does not rebuild
    // its text.
    if (!m_loaded) {
        m_loaded = true;
        Publics::Guarded([this] { Form_Load(); });
    }
    QDialog::showEvent(e);
}

std::vector<frmDisplayNote::Run> frmDisplayNote::ShownRuns(const QString& note)
{
    // Indent goes before the trimmed note and after every "\r\n". A line that ends in "\n" alone
    // stays unindented. An empty or all-blank note becomes one plain run of four spaces.
    QString text = Indent + vb::Trim(note);
    text.replace(u"\r\n"_s, u"\r\n"_s + Indent);

    std::vector<Run> runs;
    const auto addRun = [&runs](const QString& piece, bool red) {
        if (piece.isEmpty())
            return;
        // Neighbouring pieces of one colour merge. For example, "@*a*@@*b*@" gives a plain run of
        // four spaces, then one red run "ab", because the empty plain piece between the spans is
        // dropped.
        if (!runs.empty() && runs.back().red == red)
            runs.back().text += piece;
        else
            runs.push_back({piece, red});
    };
    qsizetype shownFrom = 0;
    if (!vb::Trim(text).isEmpty()) {
        // A span's closing mark is looked for after its opening mark, and the next span after
        // the closing mark, so that marks never overlap and no shown character is taken.
        for (qsizetype open = text.indexOf(OpenMark); open >= 0; open = text.indexOf(OpenMark, shownFrom)) {
            const qsizetype close = text.indexOf(CloseMark, open + OpenMark.size());
            // With an unclosed "@*", the loop stops. Its mark and everything after it are added
            // below as one plain run.
            if (close < 0)
                break;
            addRun(text.mid(shownFrom, open - shownFrom), false);
            addRun(text.mid(open + OpenMark.size(), close - open - OpenMark.size()), true);
            shownFrom = close + CloseMark.size();
        }
    }
    addRun(text.mid(shownFrom), false);
    return runs;
}

void frmDisplayNote::Form_Load()
{
    mdlLanguage::SetFormFont(this);
    setWindowTitle(mdlLanguage::GetLangText(u"说明"_s));
    DisplayViewer::LoadToolbar(ui->tb);
    // The caption replaces the translated title set above.
    setWindowTitle(m_sCaption);
    // The text has no label; a screen reader names it by the caption.
    ui->TxtNote->setAccessibleName(m_sCaption);
    ShowNote();
    m_statusPanel->setText(mdlLanguage::GetLangText(u"就绪"_s));
}

void frmDisplayNote::ShowNote()
{
    ui->TxtNote->clear();
    QTextCursor cursor(ui->TxtNote->document());
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    for (const Run& run : ShownRuns(m_sNote)) {
        QString shown = run.text;
        // Each "\r\n" is passed as "\n", which insertText turns into a new block, so no carriage
        // return is left in the document.
        shown.replace(u"\r\n"_s, u"\n"_s);
        cursor.insertText(shown, run.red ? red : QTextCharFormat());
    }
    // The cursor goes back to the start so that a long note opens at its top.
    cursor.movePosition(QTextCursor::Start);
    ui->TxtNote->setTextCursor(cursor);
}

void frmDisplayNote::SaveFile()
{
    // What is saved is the shown plain text: indented, with the marks removed and no colour.
    DisplayViewer::SaveText(this, ui->TxtNote->toPlainText(), mdlLanguage::GetLangText(u"保存Txt文件"_s),
                            mdlLanguage::GetLangText(u"Txt文本 (*.Txt)|*.Txt"_s), u"Txt"_s);
}
