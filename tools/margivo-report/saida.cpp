/*
 * Turns the result of one refresh into the report: plain text, indented JSON, or one compact JSON
 * object per line, plus a one-line JSON error object. The text and JSON forms walk the same
 * tables, kFigurasPainel for the panel figures and kCamposItem and kCamposTotais for the numeric
 * fields read through member pointers, so both list the same figures in the same order. The
 * per-item lines or array appear only when `itens` is set.
 */
#include "tools/margivo-report/saida.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "framework/base/regional.h"
#include "gadget/dados/figuraspainel.h"

namespace margivo::relatorio {

namespace {

// An absent caption becomes an empty string, so every label still gets a value in either output.
QString texto(const std::optional<QString>& rotulo) { return rotulo.value_or(QString()); }

QJsonObject objetoItem(const ItemCalculado& item) {
  QJsonObject objeto{
      {"option", item.opcao},          {"CODEMPRESA", item.CODEMPRESA},
      {"TIPOPEDIDO", item.TIPOPEDIDO}, {"CODPEDIDO", item.CODPEDIDO},
      {"CODPROD", item.CODPROD},       {"CODGRADE", item.CODGRADE},
  };
  // Each table entry pairs a field name with a pointer to a member of the item's figures; JSON
  // keeps the raw number rather than the money format the text form uses.
  for (const auto& [nome, campo] : kCamposItem)
    objeto.insert(QLatin1String(nome), item.figuras.*campo);
  return objeto;
}

}  // namespace

QString formatoTexto(const ResultadoAtualizacao& resultado, bool itens) {
  QStringList linhas;
  linhas << QStringLiteral("Filial: ") + texto(resultado.lblNomeFilial);
  // A period kind outside 0-3 has no caption: show the dates the settings hold.
  linhas
      << (resultado.lblPeriodo
              ? *resultado.lblPeriodo
              : QStringLiteral("Período: %1 a %2").arg(resultado.DataInicial, resultado.DataFinal));
  linhas << QString();

  QString blocoAtual;
  // A block heading is printed only when it differs from the previous figure's block, and figures
  // inside a block are indented two spaces; an empty block gives neither heading nor indent.
  // Captions are padded to 20 columns and values right-aligned in 18.
  for (const FiguraPainel& figura : kFigurasPainel) {
    const QString bloco = QString::fromUtf8(figura.bloco);
    if (bloco != blocoAtual && !bloco.isEmpty()) linhas << bloco;
    blocoAtual = bloco;
    const QString recuo = bloco.isEmpty() ? QString() : QStringLiteral("  ");
    linhas << (recuo + QString::fromUtf8(figura.titulo)).leftJustified(20) +
                  texto(resultado.*figura.texto).rightJustified(18);
  }
  linhas << QString();
  linhas << QStringLiteral("Linhas: %1   Cálculos: %2 Produto, %3 Frete")
                .arg(resultado.rows)
                .arg(resultado.chamadasProduto)
                .arg(resultado.chamadasFrete);

  if (itens) {
    linhas << QString();
    for (const ItemCalculado& item : resultado.itens) {
      QStringList figuras;
      for (const auto& [nome, campo] : kCamposItem) {
        figuras << QLatin1String(nome) + QLatin1Char('=') + formatMoney(item.figuras.*campo);
      }
      linhas << QStringLiteral(
                    "%1 CODEMPRESA=%2 TIPOPEDIDO=%3 CODPEDIDO=%4 CODPROD=%5 "
                    "CODGRADE=%6: %7")
                    .arg(item.opcao, item.CODEMPRESA, item.TIPOPEDIDO, item.CODPEDIDO, item.CODPROD,
                         item.CODGRADE, figuras.join(QLatin1Char(' ')));
    }
  }
  // Lines are joined with newlines and the report always ends with one.
  return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

QJsonObject objetoResultado(const ResultadoAtualizacao& resultado, bool itens) {
  QJsonObject rotulos;
  for (const FiguraPainel& figura : kFigurasPainel) {
    rotulos.insert(QLatin1String(figura.rotulo), texto(resultado.*figura.texto));
  }
  QJsonObject totais;
  for (const auto& [nome, campo] : kCamposTotais) {
    totais.insert(QLatin1String(nome), resultado.totais.*campo);
  }
  // Unlike the text form, an absent lblPeriodo stays an empty string here; the dates are always
  // given separately in DataInicial and DataFinal.
  QJsonObject raiz{
      {"lblNomeFilial", texto(resultado.lblNomeFilial)},
      {"lblPeriodo", texto(resultado.lblPeriodo)},
      {"DataInicial", resultado.DataInicial},
      {"DataFinal", resultado.DataFinal},
      {"rows", resultado.rows},
      {"calls",
       QJsonObject{{"Produto", resultado.chamadasProduto}, {"Frete", resultado.chamadasFrete}}},
      {"labels", rotulos},
      {"totals", totais},
  };
  if (itens) {
    QJsonArray lista;
    for (const ItemCalculado& item : resultado.itens) lista.append(objetoItem(item));
    raiz.insert(QStringLiteral("items"), lista);
  }
  return raiz;
}

}  // namespace

QByteArray formatoJson(const ResultadoAtualizacao& resultado, bool itens) {
  return QJsonDocument(objetoResultado(resultado, itens)).toJson(QJsonDocument::Indented);
}

QByteArray formatoJsonLinha(const ResultadoAtualizacao& resultado, bool itens) {
  // Compact output plus a newline yields exactly one object per line, so repeated refreshes can be
  // read line by line.
  return QJsonDocument(objetoResultado(resultado, itens)).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray erroJson(const QString& mensagem) {
  return QJsonDocument(QJsonObject{{"error", mensagem}}).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace margivo::relatorio
