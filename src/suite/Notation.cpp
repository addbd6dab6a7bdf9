// The long-text dialog: the text read-only in a scrolling box, and one button that closes it,
// captioned in the suite's current language.
#include "suite/Notation.h"

#include "suite/LangInfo.h"
#include "suite/ResLoader.h"
#include "vb/vb.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace suite {

namespace {

// The close button's caption in the current language; the source text when there is none.
QString CloseCaption()
{
    const QString source = QStringLiteral("确定(&O)");
    try {
        ResLoader loader;
        loader.SetLanguageID(LangInfo().CurrentLanguage());
        return loader.LoadString(source);
    } catch (const vb::Error&) {
        return source;
    }
}

} // namespace

void Notation::ShowDialog(const QString& title)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("Notation"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(m_maxBuf > 0 ? m_text.left(m_maxBuf) : m_text, &dialog);
    text->setObjectName(QStringLiteral("txtNote"));
    text->setReadOnly(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* close = buttons->addButton(CloseCaption(), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("cmdOK"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.resize(520, 360);
    m_window = &dialog;
    dialog.exec();
}

} // namespace suite
