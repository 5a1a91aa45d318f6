#include "framework/gui/estadomenu.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "framework/base/regional.h"
#include "framework/sessao/leituraconfig.h"

namespace margivo {

void TEstadoMenu::Entrou() {
  espera_ = false;
  opacidade_ = 1;
  // A fade under way goes on; otherwise the strip is simply shown.
  if (fase_ != Fase::Esmaecendo) fase_ = Fase::Visivel;
}

void TEstadoMenu::Saiu(bool arrastando) {
  if (!arrastando) espera_ = true;
}

void TEstadoMenu::FimDaEspera() {
  if (!espera_ || fase_ == Fase::Esmaecendo) return;
  espera_ = false;
  fase_ = Fase::Esmaecendo;
  passos_ = 0;
  PassoFade();
}

void TEstadoMenu::PassoFade() {
  if (fase_ != Fase::Esmaecendo) return;
  opacidade_ = std::max(0.0, opacidade_ - kPassoOpacidade);
  if (++passos_ < kPassosFade) return;
  // The end of the fade hides the strip and drops a fade that a leave during
  // it asked for: the strip is already going away.
  fase_ = Fase::Oculto;
  espera_ = false;
}

namespace {

std::optional<int> Inteiro(const QString& texto) {
  bool ok = false;
  const int valor = texto.toInt(&ok, 10);
  return ok ? std::optional<int>(valor) : std::nullopt;
}

// A whole number the refresh needs: empty is as wrong as any other text.
int InteiroExigido(const TConfig& config, const char* chave, const QString& valor) {
  const auto numero = InteiroDaConfiguracao(config, chave, valor);
  if (!numero)
    ValorInvalido(config, QLatin1String(chave), valor, QString::fromUtf8(kEsperadoInteiro));
  return *numero;
}

}  // namespace

double OpacidadeForaDoMouse(const QString& Transparencia) {
  return std::clamp(Inteiro(Transparencia).value_or(100) / 100.0, 0.0, 1.0);
}

double OpacidadeConfigurada(const QString& Transparencia, const TConfig& config) {
  return std::clamp(InteiroExigido(config, "Transparencia", Transparencia) / 100.0, 0.0, 1.0);
}

int IntervaloAtualizacaoMs(const QString& AtualizaDados, const TConfig& config) {
  const int minutos = InteiroExigido(config, "AtualizaDados", AtualizaDados);
  if (minutos <= 0) return 0;
  // A timer holds at most INT_MAX ms (about 24 days).
  return static_cast<int>(std::min<long long>(static_cast<long long>(minutos) * 60000, INT_MAX));
}

}  // namespace margivo
