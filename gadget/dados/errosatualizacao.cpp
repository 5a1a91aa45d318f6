/*
 * Turns the exception that ended a refresh into a MensagemErro: a plain-words text for the panel
 * plus details. descreveErroDaAtualizacao rethrows the exception to sort it by type. A
 * CalculationError goes to descreveCalculo, which opens with the document and product and then
 * words the cause by its kind. An ArithmeticError gets its own text, and anything else, a null
 * pointer included, goes to the framework's descreveErro. A database cause inside a calculation
 * reuses descreveErroDoBanco's wording after its opening.
 */
#include "gadget/dados/errosatualizacao.h"

#include "engine/dmrent.h"
#include "framework/db/database.h"

namespace margivo {
namespace {

// "o pedido 123 (filial 01, tipo V)", "o orçamento 77 (filial 01)".
QString nomeDoDocumento(const CalculationError::Documento& d) {
  // A quote has no order type, so only its number and branch are named; every field is trimmed of
  // surrounding blanks.
  if (d.orcamento)
    return QStringLiteral("o orçamento %1 (filial %2)")
        .arg(d.numero.trimmed(), d.CODEMPRESA.trimmed());
  return QStringLiteral("o pedido %1 (filial %2, tipo %3)")
      .arg(d.numero.trimmed(), d.CODEMPRESA.trimmed(), d.TIPOPEDIDO.trimmed());
}

// The cause's own text, for the details.
QString textoDe(std::exception_ptr causa) {
  // A null cause, or one not derived from std::exception, gives an empty text.
  try {
    if (causa) std::rethrow_exception(causa);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QString();
}

MensagemErro descreveCalculo(const CalculationError& e, const TConfig* config) {
  const QString texto = e.message();
  const CalculationError::Documento& d = e.documento();
  // The "d" joins the document's article: "d" + "o pedido 123 ..." reads "do pedido 123 ...", and
  // "d" + "o orçamento" reads "do orçamento".
  const QString inicio = QStringLiteral("Não foi possível calcular a rentabilidade d%1, produto %2")
                             .arg(nomeDoDocumento(d), d.CODPROD.trimmed());
  switch (e.kind()) {
    case CalculationError::Kind::Arithmetic:
      return {QStringLiteral("%1: divisão por zero em \"%2\" (um valor, quantidade ou total "
                             "zerado). Confira esse pedido no ERP.")
                  .arg(inicio, e.etapa()),
              texto};
    case CalculationError::Kind::NonFinite:
      return {QStringLiteral("%1: \"%2\" deu um resultado infinito ou indefinido (uma taxa ou "
                             "um valor fora do possível, como uma taxa de juros de cheques "
                             "negativa). Confira esse pedido e as taxas do ERP (PARAPDV).")
                  .arg(inicio, e.etapa()),
              texto};
    // A cause that is null or not a DatabaseError leaves the switch and gets the generic text at
    // the end.
    case CalculationError::Kind::Database: {
      try {
        if (e.causa()) std::rethrow_exception(e.causa());
      } catch (const DatabaseError& banco) {
        const MensagemErro m = descreveErroDoBanco(banco, config);
        // "Não foi possível ler os dados do banco ...: why. What to do." -
        // keep why and what to do after the database's own opening.
        const qsizetype doisPontos = m.texto.indexOf(QLatin1String(": "));
        // For "Não foi possível ler os dados: conexão perdida. Tente de novo." the rest is
        // "conexão perdida. Tente de novo."; with no ": " the whole text is kept.
        const QString resto = doisPontos >= 0 ? m.texto.mid(doisPontos + 2) : m.texto;
        return {QStringLiteral("%1, ao ler \"%2\": %3").arg(inicio, e.etapa(), resto),
                banco.message()};
      } catch (...) {
      }
      break;
    }
    case CalculationError::Kind::Conversion:
      return {QStringLiteral("%1: um valor do documento não é um número ou uma data válida "
                             "(\"%2\"). Confira esse documento no ERP.")
                  .arg(inicio, e.etapa()),
              textoDe(e.causa())};
    // Falls through to the generic text: the opening, the step in quotes and the engine's text as
    // details.
    case CalculationError::Kind::NotImplemented:
      break;
  }
  return {QStringLiteral("%1 (\"%2\").").arg(inicio, e.etapa()), texto};
}

}  // namespace

MensagemErro descreveErroDaAtualizacao(std::exception_ptr erro, const TConfig* config) {
  try {
    if (erro) std::rethrow_exception(erro);
  } catch (const CalculationError& e) {
    return descreveCalculo(e, config);
  } catch (const ArithmeticError& e) {
    // Only the divisor name MTotValorDaVenda gets the text naming the two cost shares; any other
    // divisor gets the generic division-by-zero text.
    if (e.divisor() == QLatin1String("MTotValorDaVenda")) {
      return {QStringLiteral("Não foi possível calcular \"Aquisição (%)\" e \"Venda (%)\": os "
                             "pedidos do período somam venda zero. Confira no ERP os valores dos "
                             "pedidos do período."),
              e.message()};
    }
    return {QStringLiteral("Não foi possível calcular a rentabilidade: divisão por zero."),
            e.message()};
  } catch (...) {
  }
  return descreveErro(erro, config);
}

QString FilialNaoCadastrada(const QString& codigo) {
  return QStringLiteral("Filial %1 não cadastrada").arg(codigo);
}

}  // namespace margivo
