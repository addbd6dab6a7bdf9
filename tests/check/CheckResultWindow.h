// The ground of the results window's tests: the sample set with its planted problems,
// checked as the wizard checks it, and the real window opened on the report, with helpers
// that act as a user would (click a cell, choose a scheme, press a tool or a key) and that
// answer the modal windows a command opens.
#pragma once

#include "CheckSampleSet.h"
#include "check/frmCheckResult.h"
#include "support/LanguageFixture.h"
#include "shared/Publics.h"
#include "support/MsgBoxRecorder.h"
#include "ui/CommandBar.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;

// Texts read as text in failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace check_test {

class CheckResultWindow : public CheckSampleSet
{
protected:
    void SetUp() override
    {
        CheckSampleSet::SetUp();
        testing_support::UseLanguage(u"chs"_s);
    }

    void TearDown() override
    {
        window.reset();
        CheckSampleSet::TearDown();
    }

    // DEMO_TRADE checked as the wizard checks it: prepared, then every item run. The hook
    // may change the catalogue before the run.
    void CheckPlanted(const std::function<void()>& beforeRun = {})
    {
        MakePlanted(u"DEMO_TRADE"_s);
        clsUpgradeCheck engine;
        Prepare(engine);
        if (beforeRun)
            beforeRun();
        QString sMsg;
        ASSERT_TRUE(engine.UpgradeCheck(Dctpara, sMsg, false, true));
        report = engine.VctCheckRpt();
        parameters = std::make_shared<KeyDict>(Dctpara);
    }

    // The window as the wizard opens it, shown without its own modal loop so that the test
    // drives it.
    void Open()
    {
        window = std::make_unique<frmCheckResult>();
        window->setDctpara(parameters);
        window->setVctCheckRpt(report);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // DEMO_TRADE made and checked afresh in the language, and the window opened on it.
    void OpenInLanguage(const QString& language)
    {
        testing_support::UseLanguage(language);
        window.reset();
        db.reset();
        if (report)
            fixtures::SampleSet::Connect(info.connectString)->Execute(u"use master drop database DEMO_TRADE"_s);
        CheckPlanted();
        Open();
    }

    ui::Grid& Spread() const { return *window->findChild<ui::Grid*>(u"Spread"_s); }

    // Each row as the user reads it: "[header]" for a group row, else "caption: result".
    QStringList Rows() const
    {
        QStringList rows;
        const ui::Grid& grid = Spread();
        for (int r = 1; r <= grid.MaxRows(); ++r)
            rows << (IsGroupRow(r) ? QString(u'[' + grid.Text(2, r) + u']')
                                   : QString(grid.Text(4, r) + u": "_s + grid.Text(6, r)));
        return rows;
    }

    bool IsGroupRow(int row) const { return Spread().CellKindAt(1, row) == ui::CellKind::Picture; }

    // The row that shows the catalogue item.
    int RowOf(int chkId) const
    {
        const ui::Grid& grid = Spread();
        for (int r = 1; r <= grid.MaxRows(); ++r)
            if (!IsGroupRow(r) && vb::CLng(ItemAt(r)->Item(u"FChkID"_s)) == chkId)
                return r;
        return 0;
    }

    std::shared_ptr<KeyDict> ItemAt(int row) const { return report->Object<KeyDict>(Spread().Text(13, row).toInt()); }

    void ClickCell(int col, int row)
    {
        ui::Grid& grid = Spread();
        grid.view()->scrollTo(grid.view()->model()->index(row - 1, col - 1));
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, grid.CellRect(col, row).center());
    }

    // Chooses the scheme of the id in the row's combo, as the user picks an entry.
    void ChooseScheme(int row, int schemeId)
    {
        ui::Grid& grid = Spread();
        const QStringList entries = grid.ComboList(8, row);
        for (int i = 0; i < entries.size(); ++i)
            if (Publics::GetPackedField(entries[i], 1).section(u'|', 0, 0).toInt() == schemeId)
                grid.SetComboIndex(ui::GridBlock(8, row), i);
    }

    void ClickTool(const QString& band, const QString& key)
    {
        window->findChild<ui::CommandBar*>(u"ABar"_s)->BandToolAction(band, key)->trigger();
    }

    // Runs the action while answering the next top-level window of the kind (and name, when
    // given): the check gets it once it shows, then it is closed (hidden, which ends a modal
    // showing). Says whether such a window showed.
    template <class Window>
    bool WhileAnswering(const std::function<void()>& action, const std::function<void(Window*)>& check, const QString& name = {})
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* shown = qobject_cast<Window*>(widget);
                if (shown && widget != window.get() && shown->isVisible() && !seen
                    && (name.isEmpty() || shown->objectName() == name)) {
                    seen = true;
                    check(shown);
                    shown->hide();
                }
            }
        });
        poll.start();
        action();
        poll.stop();
        return seen;
    }

    qint64 Count(const QString& query) const { return Scalar(db, query).toLongLong(); }

    std::shared_ptr<ItemList> report;
    std::shared_ptr<KeyDict> parameters;
    std::unique_ptr<frmCheckResult> window;
    testing_support::MsgBoxRecorder boxes;
};

} // namespace check_test
