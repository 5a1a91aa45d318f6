// The reporting period: the range each kind of period gives for a day, the
// caption, the kinds that keep the dates, and the texts round-tripping under
// regional settings that are not day-month-year.
#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include "framework/base/regional.h"
#include "framework/sessao/config.h"
#include "gadget/dados/periodo.h"

namespace margivo {
namespace {

// Every test starts and ends with the Brazilian regional settings, so the texts expected below are
// dd/MM/yyyy with '/' as separator. The month-day-year settings that one test installs are gone
// before any later test runs.
class PeriodoTest : public ::testing::Test {
 protected:
  void SetUp() override { setRegionalSettings(RegionalSettings::brazilian()); }
  void TearDown() override { setRegionalSettings(RegionalSettings::brazilian()); }
};

// One row of the table below: the kind of period as the settings file holds it (0 daily, 1 weekly,
// 2 monthly, 3 yearly, as the error text further down lists them), the day used as today, and the
// DataInicial, DataFinal and caption expected for it.
struct CasoPeriodo {
  const char* nome;
  const char* periodo;
  QDate hoje;
  const char* inicial;
  const char* final_;
  const char* legenda;
};

// Weeks run Sunday to Saturday whatever weekday today is. Wednesday 13/03/2024 gives 10/03 to
// 16/03, and Wednesday 01/01/2025 gives Sunday 29/12/2024 to Saturday 04/01/2025, across the year.
// Months end on their own last day: 29 in a leap February, 28 otherwise, and 31 in December.
TEST_F(PeriodoTest, CadaTipoDePeriodoDaOIntervaloEALegenda) {
  const CasoPeriodo casos[] = {
      {"diario", "0", QDate(2024, 2, 14), "14/02/2024", "14/02/2024",
       "Período: Diário (14/02/2024)"},
      {"semanal num domingo", "1", QDate(2024, 3, 10), "10/03/2024", "16/03/2024",
       "Período: Semanal (10/03/2024 a 16/03/2024)"},
      {"semanal num sabado", "1", QDate(2024, 3, 16), "10/03/2024", "16/03/2024",
       "Período: Semanal (10/03/2024 a 16/03/2024)"},
      {"semanal numa quarta", "1", QDate(2024, 3, 13), "10/03/2024", "16/03/2024",
       "Período: Semanal (10/03/2024 a 16/03/2024)"},
      {"semana que atravessa o ano", "1", QDate(2025, 1, 1), "29/12/2024", "04/01/2025",
       "Período: Semanal (29/12/2024 a 04/01/2025)"},
      {"mensal fevereiro bissexto", "2", QDate(2024, 2, 14), "01/02/2024", "29/02/2024",
       "Período: Mensal (01/02/2024 a 29/02/2024)"},
      {"mensal fevereiro comum", "2", QDate(2023, 2, 28), "01/02/2023", "28/02/2023",
       "Período: Mensal (01/02/2023 a 28/02/2023)"},
      {"mensal de 31 dias", "2", QDate(2024, 12, 1), "01/12/2024", "31/12/2024",
       "Período: Mensal (01/12/2024 a 31/12/2024)"},
      {"anual", "3", QDate(2024, 7, 4), "01/01/2024", "31/12/2024",
       "Período: Anual (01/01/2024 a 31/12/2024)"},
  };
  for (const CasoPeriodo& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TConfig config(QStringLiteral("Trovesk"));
    config.Periodo = QString::fromUtf8(caso.periodo);
    // Both dates start as a day no case expects, so a kind that left them unchanged would fail
    // here rather than pass on leftover values.
    config.DataInicial = QStringLiteral("01/01/2000");
    config.DataFinal = QStringLiteral("01/01/2000");
    AtualizaDatas(config, caso.hoje);
    EXPECT_EQ(config.DataInicial, QString::fromUtf8(caso.inicial));
    EXPECT_EQ(config.DataFinal, QString::fromUtf8(caso.final_));
    // value_or turns a missing caption into a visible mismatch instead of an exception from
    // reading an empty optional.
    EXPECT_EQ(LegendaPeriodo(config).value_or(QStringLiteral("<nenhuma>")),
              QString::fromUtf8(caso.legenda));
    // DatasDoPeriodo reads the stored texts back as dates. Each date is checked against the
    // expected text, parsed on its own with the dd/MM/yyyy pattern.
    const auto [inicial, final_] = DatasDoPeriodo(config);
    EXPECT_EQ(
        inicial.toString(Qt::ISODate),
        QDate::fromString(QString::fromUtf8(caso.inicial), "dd/MM/yyyy").toString(Qt::ISODate));
    EXPECT_EQ(
        final_.toString(Qt::ISODate),
        QDate::fromString(QString::fromUtf8(caso.final_), "dd/MM/yyyy").toString(Qt::ISODate));
  }
}

// Saturday 16/03/2024 still belongs to the week that began on 10/03, while Sunday 17/03 opens the
// week 17/03 to 23/03. The second call on the same settings replaces the dates the first one
// stored.
TEST_F(PeriodoTest, DoisDiasDeUmLadoEDoOutroDaMeiaNoiteDaoIntervalosDiferentes) {
  TConfig config(QStringLiteral("Trovesk"));
  config.Periodo = QStringLiteral("1");
  AtualizaDatas(config, QDate(2024, 3, 16));
  EXPECT_EQ(config.DataInicial, QStringLiteral("10/03/2024"));
  AtualizaDatas(config, QDate(2024, 3, 17));
  EXPECT_EQ(config.DataInicial, QStringLiteral("17/03/2024"));
  EXPECT_EQ(config.DataFinal, QStringLiteral("23/03/2024"));
}

// A kind outside 0-3 that is still an integer ("4", "-1", "99") is not an error. The stored dates
// stay as they are, there is no caption, and DatasDoPeriodo returns exactly those dates.
TEST_F(PeriodoTest, PeriodoForaDeZeroATresMantemDatasESemLegenda) {
  for (const char* periodo : {"4", "-1", "99"}) {
    SCOPED_TRACE(periodo);
    TConfig config(QStringLiteral("Trovesk"));
    config.Periodo = QString::fromUtf8(periodo);
    config.DataInicial = QStringLiteral("05/01/2020");
    config.DataFinal = QStringLiteral("20/01/2020");
    AtualizaDatas(config, QDate(2024, 2, 14));
    EXPECT_EQ(config.DataInicial, QStringLiteral("05/01/2020"));
    EXPECT_EQ(config.DataFinal, QStringLiteral("20/01/2020"));
    EXPECT_FALSE(LegendaPeriodo(config).has_value());
    const auto [inicial, final_] = DatasDoPeriodo(config);
    EXPECT_EQ(inicial, QDate(2020, 1, 5));
    EXPECT_EQ(final_, QDate(2020, 1, 20));
  }
}

// A kind outside 0-3 without dates to use (none stored, or one that is not a
// date) is reported as the kind of period it is: the key, its value, the
// valid kinds and the file, then the date that is missing.
TEST_F(PeriodoTest, PeriodoForaDeZeroATresSemDatasNomeiaOPeriodo) {
  // chave is the date key the message must name after the period's own key. Two empty dates name
  // DataInicial, and so does "x" with a valid final date. A valid initial date with the day
  // 31/02/2020 names DataFinal, so the initial date is the one reported when both fail.
  struct Caso {
    const char* periodo;
    const char* inicial;
    const char* final_;
    const char* chave;
  };
  for (const Caso& caso : {Caso{"9", "", "", "\"DataInicial\""},
                           Caso{"4", "05/01/2020", "31/02/2020", "\"DataFinal\""},
                           Caso{"-1", "x", "20/01/2020", "\"DataInicial\""}}) {
    SCOPED_TRACE(caso.periodo);
    TConfig config(QStringLiteral("Trovesk"), QStringLiteral("/tmp/caso/ConfigGadGet.Ini"));
    config.Periodo = QString::fromUtf8(caso.periodo);
    config.DataInicial = QString::fromUtf8(caso.inicial);
    config.DataFinal = QString::fromUtf8(caso.final_);
    // AtualizaDatas accepts these kinds without throwing; only reading the dates with
    // DatasDoPeriodo fails.
    AtualizaDatas(config, QDate(2024, 2, 14));
    try {
      DatasDoPeriodo(config);
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& erro) {
      const QString mensagem = QString::fromUtf8(erro.what());
      for (const QString& parte :
           {QStringLiteral("\"Periodo\""), QStringLiteral("\"%1\"").arg(caso.periodo),
            QStringLiteral("/tmp/caso/ConfigGadGet.Ini"),
            QStringLiteral("0 (diário), 1 (semanal), 2 (mensal) ou 3 (anual)"),
            QString::fromUtf8(caso.chave)}) {
        EXPECT_TRUE(mensagem.contains(parte)) << parte.toStdString() << " in " << erro.what();
      }
      // The sentence about the invalid Periodo value comes first; the missing date key follows
      // later in the same message.
      EXPECT_TRUE(mensagem.startsWith(
          QStringLiteral("Valor inválido \"%1\" na chave \"Periodo\"").arg(caso.periodo)))
          << erro.what();
    }
  }
}

// A Periodo that does not read as an integer ("", "abc", "1.5", and " 1" with its leading blank)
// makes AtualizaDatas throw before it writes either date. LegendaPeriodo throws as well, unlike
// the empty result it gives for integers outside 0-3.
TEST_F(PeriodoTest, PeriodoQueNaoEInteiroFalhaAntesDeMudarAsDatas) {
  for (const char* periodo : {"", "abc", "1.5", " 1"}) {
    SCOPED_TRACE(periodo);
    TConfig config(QStringLiteral("Trovesk"), QStringLiteral("/tmp/caso/ConfigGadGet.Ini"));
    config.Periodo = QString::fromUtf8(periodo);
    config.DataInicial = QStringLiteral("05/01/2020");
    config.DataFinal = QStringLiteral("20/01/2020");
    try {
      AtualizaDatas(config, QDate(2024, 2, 14));
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& erro) {
      const QString mensagem = QString::fromUtf8(erro.what());
      EXPECT_TRUE(mensagem.contains(QStringLiteral("\"Periodo\""))) << erro.what();
      EXPECT_TRUE(mensagem.contains(QStringLiteral("\"%1\"").arg(config.Periodo))) << erro.what();
      EXPECT_TRUE(mensagem.contains(QStringLiteral("/tmp/caso/ConfigGadGet.Ini"))) << erro.what();
    }
    EXPECT_EQ(config.DataInicial, QStringLiteral("05/01/2020"));
    EXPECT_EQ(config.DataFinal, QStringLiteral("20/01/2020"));
    EXPECT_THROW(LegendaPeriodo(config), ConversionError);
  }
}

// Under month-first settings with another separator the texts keep the
// day-month-year pattern and read back as the same days, also past the 12th.
TEST_F(PeriodoTest, DatasVoltamComoEramSobOrdemMesDiaAno) {
  // Month-first order with '-' as separator. The stored texts take the separator but keep the day
  // first, so 29-02-2024 still reads back as 29 February, a number that could not be a month.
  RegionalSettings americanas = RegionalSettings::brazilian();
  americanas.shortDateOrder = DateOrder::MonthDayYear;
  americanas.dateSeparator = QLatin1Char('-');
  setRegionalSettings(americanas);

  TConfig config(QStringLiteral("Trovesk"));
  config.Periodo = QStringLiteral("2");
  AtualizaDatas(config, QDate(2024, 2, 14));
  EXPECT_EQ(config.DataInicial, QStringLiteral("01-02-2024"));
  EXPECT_EQ(config.DataFinal, QStringLiteral("29-02-2024"));
  EXPECT_EQ(LegendaPeriodo(config).value(),
            QStringLiteral("Período: Mensal (01-02-2024 a 29-02-2024)"));
  const auto [inicial, final_] = DatasDoPeriodo(config);
  EXPECT_EQ(inicial, QDate(2024, 2, 1));
  EXPECT_EQ(final_, QDate(2024, 2, 29));
}

// Each text fails as a dd/MM/yyyy date in its own way: empty, a day February lacks, year-first
// order, a two-digit year, and trailing characters. The error names DataFinal, the key holding the
// bad text, while DataInicial stays valid.
TEST_F(PeriodoTest, DataDoPeriodoInvalidaNomeiaAChave) {
  for (const char* texto : {"", "31/02/2024", "2024-02-14", "14/02/24", "14/02/2024x"}) {
    SCOPED_TRACE(texto);
    TConfig config(QStringLiteral("Trovesk"));
    config.DataInicial = QStringLiteral("01/02/2024");
    config.DataFinal = QString::fromUtf8(texto);
    try {
      DatasDoPeriodo(config);
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& erro) {
      EXPECT_TRUE(QString::fromUtf8(erro.what()).contains(QStringLiteral("\"DataFinal\"")))
          << erro.what();
    }
  }
}

}  // namespace
}  // namespace margivo
