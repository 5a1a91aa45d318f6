// The order-items query on a real database file: which orders count for each
// MostraPedidos, the grouping of lines, the inclusive date range and the
// branch filter (an empty branch selects every branch).
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "framework/base/regional.h"
#include "framework/db/query.h"
#include "gadget/dados/itenspedidos.h"
#include "tests/support/testdb.h"
#include "tests/test_refresh_pedidos.h"

namespace margivo {
namespace {

using test::item;
using test::pedido;

// Each test builds its own database file with cria and then reads the query's rows through linhas,
// so cria must run before linhas or any direct Query use.
class ConsultaItensPedidosTest : public ::testing::Test {
 protected:
  // The regional settings are process-wide, so each test first fixes them to the Brazilian ones
  // rather than inheriting what an earlier test left.
  void SetUp() override { setRegionalSettings(RegionalSettings::brazilian()); }

  // Sorted "CODEMPRESA/TIPOPEDIDO/CODPEDIDO/CODPROD" of every row.
  QStringList linhas(const QString& empresa, const QString& mostraPedidos,
                     const QDate& data1 = QDate(2024, 2, 1),
                     const QDate& data2 = QDate(2024, 2, 29)) {
    // This dereferences db_, which only cria sets; without it the query has no database.
    Query qry(&db_->database());
    // ConsultaItensPedidos fills qry for the branch, the MostraPedidos text and the date range.
    // The default range is all of February 2024, which ends on the 29th because 2024 is a leap
    // year.
    ConsultaItensPedidos(qry, empresa, mostraPedidos, data1, data2);
    QStringList lista;
    // The field names are given in mixed case ("codempresa", "TipoPedido"), so each row is found
    // only if the lookup ignores case.
    for (qry.first(); !qry.eof(); qry.next()) {
      lista << QStringList{qry.fieldByName("codempresa").asString(),
                           qry.fieldByName("TipoPedido").asString(),
                           qry.fieldByName("CODPEDIDO").asString(),
                           qry.fieldByName("CodProd").asString()}
                   .join('/');
    }
    // Sorting makes the result independent of the order in which the query returns rows. For
    // example, orders S1 and G1 always come back as G1 before S1.
    lista.sort();
    return lista;
  }

  // The parameter script comes before the orders so that their products and branches exist. A
  // second call replaces the earlier database.
  void cria(const QString& pedidos) {
    db_ = std::make_unique<test::TestDatabase>(test::kParametros + pedidos);
  }

  std::unique_ptr<test::TestDatabase> db_;
};

TEST_F(ConsultaItensPedidosTest, MostraPedidosEscolheOsPedidosPeloFaturado) {
  // The five orders differ only in the invoiced flag: S, N, G, X and null. Each has one item, so
  // every selected order gives exactly one row.
  cria(pedido("01", "V", "S1", "2024-02-10", "S", 0, 10) +
       item("01", "V", "S1", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "N1", "2024-02-10", "N", 0, 10) +
       item("01", "V", "N1", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "G1", "2024-02-10", "G", 0, 10) +
       item("01", "V", "G1", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "X1", "2024-02-10", "X", 0, 10) +
       item("01", "V", "X1", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "Z1", "2024-02-10", nullptr, 0, 10) +
       item("01", "V", "Z1", 1, "P1", "1", 1, 10));

  struct Caso {
    const char* mostraPedidos;
    QStringList esperado;
  };
  // X1 and Z1 are missing from every expected list: no MostraPedidos value selects an order whose
  // flag is X or null.
  const QStringList todos{"01/V/G1/P1", "01/V/N1/P1", "01/V/S1/P1"};
  const Caso casos[] = {
      {"0", {"01/V/S1/P1"}}, {"1", {"01/V/G1/P1", "01/V/N1/P1"}},
      {"2", todos},          {"", todos},
      {"abc", todos},        {" 0", todos},  // only exactly "0" means invoiced only
  };
  // The trace quotes the value so that the empty text and " 0" can be told apart in a failure.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(QStringLiteral("MostraPedidos \"%1\"").arg(caso.mostraPedidos).toStdString());
    EXPECT_EQ(linhas("01", caso.mostraPedidos), caso.esperado);
  }
}

TEST_F(ConsultaItensPedidosTest, LinhasDoMesmoProdutoEGradeSomamNumaLinha) {
  // Items 1 and 2 share product P1 and grade 1, item 3 is P1 with grade 2, and item 4 is P2. The
  // query must therefore return three rows, not four.
  cria(pedido("01", "V", "100", "2024-02-10", "S", 15, 200) +
       item("01", "V", "100", 1, "P1", "1", 2, 10, 1) +
       item("01", "V", "100", 2, "P1", "1", 3, 12, 2) +
       item("01", "V", "100", 3, "P1", "2", 1, 50) + item("01", "V", "100", 4, "P2", "1", 4, 5));
  Query qry(&db_->database());
  ConsultaItensPedidos(qry, "01", "2", QDate(2024, 2, 1), QDate(2024, 2, 29));

  const QStringList colunas{
      "CODPROD",     "CODGRADE",  "QUANTIDADE",  "PRECOUNIT",    "DESCONTOVLR", "COMISSAO",
      "CODVENDEDOR", "CODPEDIDO", "TIPOPEDIDO",  "CODEMPRESA",   "DATAPEDIDO",  "DATAENTREGA",
      "FRETE",       "CODPRAZO",  "TOTALPEDIDO", "VLRACRESCIMO", "DESCRICAO"};
  // Both the number and the order of the columns are fixed; the names are compared in upper case.
  ASSERT_EQ(qry.fieldCount(), colunas.size());
  for (int i = 0; i < colunas.size(); ++i) EXPECT_EQ(qry.fieldName(i).toUpper(), colunas[i]);

  // The two P1/grade 1 lines merge into one row; a different grade of the same product stays a
  // separate row.
  ASSERT_EQ(qry.recordCount(), 3);
  bool achou = false;
  for (qry.first(); !qry.eof(); qry.next()) {
    // Every row repeats the order's header.
    EXPECT_DOUBLE_EQ(qry.fieldByName("FRETE").asFloat(), 15);
    EXPECT_DOUBLE_EQ(qry.fieldByName("TOTALPEDIDO").asFloat(), 200);
    if (qry.fieldByName("CODPROD").asString() == "P1" &&
        qry.fieldByName("CODGRADE").asString() == "1") {
      achou = true;
      // The merged row sums each column of its lines: quantities 2 + 3 = 5, unit prices 10 + 12 =
      // 22 and discounts 1 + 2 = 3. The unit price is summed like the others, not averaged.
      EXPECT_DOUBLE_EQ(qry.fieldByName("QUANTIDADE").asFloat(), 5);
      EXPECT_DOUBLE_EQ(qry.fieldByName("PRECOUNIT").asFloat(), 22);
      EXPECT_DOUBLE_EQ(qry.fieldByName("DESCONTOVLR").asFloat(), 3);
      // The description is not in the item insert; it comes from the product table set up by the
      // parameter script.
      EXPECT_EQ(qry.fieldByName("DESCRICAO").asString(), "PRODUTO UM");
    }
  }
  // This fails the test if the loop never reached the merged row, where the value checks above
  // would otherwise pass silently.
  EXPECT_TRUE(achou);
}

TEST_F(ConsultaItensPedidosTest, PrimeiroEUltimoDiaDoPeriodoEntram) {
  // Orders on the days just outside and just inside February: 31 January, 1 February, 29 February
  // and 1 March.
  cria(pedido("01", "V", "JAN31", "2024-01-31", "S", 0, 10) +
       item("01", "V", "JAN31", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "FEV01", "2024-02-01", "S", 0, 10) +
       item("01", "V", "FEV01", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "FEV29", "2024-02-29", "S", 0, 10) +
       item("01", "V", "FEV29", 1, "P1", "1", 1, 10) +
       pedido("01", "V", "MAR01", "2024-03-01", "S", 0, 10) +
       item("01", "V", "MAR01", 1, "P1", "1", 1, 10));
  // Only the two February orders are returned, so both ends of the range are inclusive.
  EXPECT_EQ(linhas("01", "0"), (QStringList{"01/V/FEV01/P1", "01/V/FEV29/P1"}));
  // A range whose start and end are the same day still returns that day's order.
  EXPECT_EQ(linhas("01", "0", QDate(2024, 2, 29), QDate(2024, 2, 29)),
            (QStringList{"01/V/FEV29/P1"}));
}

TEST_F(ConsultaItensPedidosTest, FilialVaziaSelecionaTodasAsFiliais) {
  cria(
      pedido("01", "V", "A", "2024-02-10", "S", 0, 10) + item("01", "V", "A", 1, "P1", "1", 1, 10) +
      pedido("02", "V", "B", "2024-02-10", "S", 0, 10) + item("02", "V", "B", 1, "P2", "1", 1, 10));
  // Each branch code returns only its own order.
  EXPECT_EQ(linhas("01", "0"), (QStringList{"01/V/A/P1"}));
  EXPECT_EQ(linhas("02", "0"), (QStringList{"02/V/B/P2"}));
  // An empty branch drops the filter and returns the orders of both branches.
  EXPECT_EQ(linhas("", "0"), (QStringList{"01/V/A/P1", "02/V/B/P2"}));
  // A branch with no orders gives an empty result, not an error.
  EXPECT_TRUE(linhas("03", "0").isEmpty());
}

}  // namespace
}  // namespace margivo
