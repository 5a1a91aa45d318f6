/*
 * Builds the sentence of ErroDeConfiguracao from its fields and reads the whole-number,
 * SempreVisivel and MostraPedidos settings. The value-only InteiroDaConfiguracao throws an error
 * that names the key alone. Its TConfig overload catches that error and rethrows a copy placed in
 * the config's file and section through em(), so a caller that has a config gets the full
 * sentence.
 */
#include "framework/sessao/leituraconfig.h"

#include <utility>

#include "framework/sessao/config.h"

namespace margivo {
namespace {

// Empty parts drop out of the sentence. With secao "Trovesk" and arquivo empty, it reads: Valor
// inválido "x" na chave "K" da seção [Trovesk]: esperado um número inteiro.
std::string frase(const ErroDeConfiguracao::Campos& c) {
  const QString secao =
      c.secao.isEmpty() ? QString() : QStringLiteral(" da seção [%1]").arg(c.secao);
  const QString arquivo = c.arquivo.isEmpty() ? QString() : QStringLiteral(" de %1").arg(c.arquivo);
  return QStringLiteral("Valor inválido \"%1\" na chave \"%2\"%3%4: esperado %5.")
      .arg(c.valor, c.chave, secao, arquivo, c.esperado)
      .toStdString();
}

QString arquivoDe(const TConfig& config) {
  return config.arquivo().isEmpty() ? CaminhoArquivoConfig() : config.arquivo();
}

}  // namespace

ErroDeConfiguracao::ErroDeConfiguracao(Campos campos)
    : ConversionError(frase(campos)), campos_(std::make_shared<const Campos>(std::move(campos))) {}

ErroDeConfiguracao ErroDeConfiguracao::em(const TConfig& config) const {
  // The fields are shared and const, so they are copied and changed here. The new error then
  // builds what() again with the file and section.
  Campos c = *campos_;
  c.arquivo = arquivoDe(config);
  c.secao = config.Secao();
  return ErroDeConfiguracao(std::move(c));
}

void ValorInvalido(const TConfig& config, const QString& chave, const QString& valor,
                   const QString& esperado) {
  throw ErroDeConfiguracao({arquivoDe(config), config.Secao(), chave, valor, esperado});
}

std::optional<int> InteiroDaConfiguracao(const char* chave, const QString& valor) {
  const QString texto = valor.trimmed();
  if (texto.isEmpty()) return std::nullopt;
  bool ok = false;
  // The text has already been trimmed, so " -07 " gives -7. "1.5", "abc" and a number outside
  // int's range leave ok false.
  const int numero = texto.toInt(&ok, 10);
  if (!ok) {
    throw ErroDeConfiguracao(
        {QString(), QString(), QLatin1String(chave), valor, QString::fromUtf8(kEsperadoInteiro)});
  }
  return numero;
}

std::optional<int> InteiroDaConfiguracao(const TConfig& config, const char* chave,
                                         const QString& valor) {
  try {
    return InteiroDaConfiguracao(chave, valor);
  } catch (const ErroDeConfiguracao& e) {
    throw e.em(config);
  }
}

bool SempreVisivelLigado(const QString& SempreVisivel) {
  return SempreVisivel == QLatin1String("1");
}

PedidosMostrados PedidosMostradosDe(const QString& MostraPedidos) {
  if (MostraPedidos == QLatin1String("0")) return PedidosMostrados::Faturados;
  if (MostraPedidos == QLatin1String("1")) return PedidosMostrados::Gravados;
  return PedidosMostrados::Todos;
}

}  // namespace margivo
