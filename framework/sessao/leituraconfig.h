// One reading of each gadget setting for every part that reads it (the
// settings dialog, the gadget frame, the refresh and the report tool), so a
// value means the same wherever it is read, and one wording for a setting
// that does not hold what it should.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "framework/base/regional.h"

namespace margivo {

class TConfig;

// A setting that does not hold what it should. It keeps the settings file,
// the section, the key, the value and what was expected; what() is the
// sentence the user reads, for example
//   Valor inválido "abc" na chave "Transparencia" da seção [Trovesk] de
//   /home/u/.config/TempKZW/ConfigGadGet.Ini: esperado um número inteiro.
class ErroDeConfiguracao : public ConversionError {
 public:
  struct Campos {
    QString arquivo, secao, chave, valor, esperado;
  };
  explicit ErroDeConfiguracao(Campos campos);
  const Campos& campos() const noexcept { return *campos_; }
  // The same error placed in the settings file and gadget section of
  // `config` (for a reading that was given the value alone).
  ErroDeConfiguracao em(const TConfig& config) const;
  QString mensagem() const { return QString::fromUtf8(what()); }

 private:
  std::shared_ptr<const Campos> campos_;
};

// What a whole-number setting expects, in ErroDeConfiguracao's words.
inline constexpr const char* kEsperadoInteiro = "um número inteiro";

// Throws ErroDeConfiguracao for key `chave` of the gadget section of
// `config` (its file; the default settings file when it names none).
[[noreturn]] void ValorInvalido(const TConfig& config, const QString& chave, const QString& valor,
                                const QString& esperado);

// A whole-number setting: decimal digits with an optional sign, blanks
// around them ignored ("07" is 7); nullopt when empty or only blanks.
// Throws ErroDeConfiguracao (kEsperadoInteiro) for anything else, placed in
// `config`'s file and section, or, without `config`, naming the key alone.
std::optional<int> InteiroDaConfiguracao(const TConfig& config, const char* chave,
                                         const QString& valor);
std::optional<int> InteiroDaConfiguracao(const char* chave, const QString& valor);

// SempreVisivel: the host window stays above other windows only for "1",
// the value the ERP's settings tool writes for "on" ("0" for "off"). Every
// other value, "01" and "2" included, is off: a value that tool never writes
// does not turn on the one setting that covers other programs' windows.
bool SempreVisivelLigado(const QString& SempreVisivel);

// MostraPedidos: which orders count, as the order query reads it.
enum class PedidosMostrados {
  Faturados,  // "0": invoiced orders only
  Gravados,   // "1": recorded orders not yet invoiced only
  Todos,      // any other value: every order
};
PedidosMostrados PedidosMostradosDe(const QString& MostraPedidos);

}  // namespace margivo
