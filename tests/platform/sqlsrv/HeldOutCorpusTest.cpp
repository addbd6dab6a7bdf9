// The held-out corpus: T-SQL cases written from SQL Server's documented behaviour, not from
// this server's code, in the .sql files of corpus/. Each case runs through a session on a
// new database, batch by batch (GO ends one), and must report the errors SQL Server reports
// and end with the rows it gives.
#include "ServerFixture.h"
#include "vb/Variant.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace sqlsrv::test {
namespace {

struct CorpusCase
{
    std::string name; // file-case, for the test's name
    QStringList batches;
    QList<qint32> errors;
    std::optional<QStringList> rows;
    QString skip; // why the server does not do this yet
};

void PrintTo(const CorpusCase& c, std::ostream* out)
{
    *out << c.name;
}

// "-- case: Name" opens a case; "-- errors: n n" and "-- row: a|b" give what it must end
// with ("-- not yet: why" skips it); other lines are T-SQL, a line "go" ending a batch.
QList<CorpusCase> ReadCorpus()
{
    QList<CorpusCase> cases;
    QDirIterator files(QStringLiteral(HELD_OUT_CORPUS), {QStringLiteral("*.sql")}, QDir::Files);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString prefix = QFileInfo(path).baseName() + u'_';
        QString batch;
        const auto endBatch = [&] {
            if (!cases.isEmpty() && !batch.trimmed().isEmpty())
                cases.last().batches.append(batch);
            batch.clear();
        };
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.startsWith(u"-- case: ")) {
                endBatch();
                cases.append({QString(prefix + line.mid(9).trimmed()).toStdString(), {}, {}, std::nullopt, {}});
            } else if (line.startsWith(u"-- errors: ") && !cases.isEmpty()) {
                for (const QString& number : line.mid(11).split(u' ', Qt::SkipEmptyParts))
                    cases.last().errors.append(number.toInt());
            } else if (line.startsWith(u"-- not yet: ") && !cases.isEmpty()) {
                cases.last().skip = line.mid(12).trimmed();
            } else if (line.startsWith(u"-- row: ") && !cases.isEmpty()) {
                if (!cases.last().rows)
                    cases.last().rows = QStringList();
                cases.last().rows->append(line.mid(8).trimmed());
            } else if (line.trimmed().compare(u"go", Qt::CaseInsensitive) == 0) {
                endBatch();
            } else if (!line.startsWith(u"--")) {
                batch += line + u'\n';
            }
        }
        endBatch();
    }
    return cases;
}

QString Shown(const QVariant& value)
{
    if (vb::IsNull(value))
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    return value.toString();
}

class HeldOutCorpus : public ServerFixture, public ::testing::WithParamInterface<CorpusCase>
{};

TEST_P(HeldOutCorpus, EndsAsSqlServerDoes)
{
    const CorpusCase& c = GetParam();
    if (!c.skip.isEmpty())
        GTEST_SKIP() << c.skip.toStdString();
    connect(u"master"_s)->run(u"create database heldout"_s, {});
    auto session = connect(u"heldout"_s);
    QList<qint32> errors;
    QStringList messages;
    std::optional<QStringList> rows;
    for (const QString& batch : c.batches) {
        QList<ado::Result> results;
        try {
            results = session->run(batch, {});
        } catch (const BatchError& failure) {
            results = failure.completed();
            for (const SqlError& error : failure.errors()) {
                errors.append(error.number());
                messages.append(QString::fromUtf8(error.what()));
            }
        }
        for (const ado::Result& result : results) {
            if (!result.hasRows)
                continue;
            rows = QStringList();
            for (const auto& row : result.rowSet.rows) {
                QStringList values;
                for (const QVariant& value : row)
                    values.append(Shown(value));
                rows->append(values.join(u'|'));
            }
        }
    }
    EXPECT_EQ(errors, c.errors) << messages.join(u" / "_s).toStdString();
    if (c.rows) {
        EXPECT_EQ(rows.value_or(QStringList{u"(no result set)"_s}), *c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldOutCorpus, ::testing::ValuesIn(ReadCorpus()),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) { return info.param.name; });

} // namespace
} // namespace sqlsrv::test
