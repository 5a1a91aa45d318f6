/*
 * Implements a tree of drawable elements on a transparent form. Each element is a QObject child of
 * the form or of another element, and each setter that changes what is drawn calls alterado(),
 * which climbs the parents to the form and calls its elementoAlterado(). Position, visibility and
 * opacity are relative to the parent and are combined by walking up elementoPai(). Subclasses
 * paint in their own coordinates in desenha() and give their outline in forma(): rectangles fill a
 * rounded outline with a colour, gradient or image, labels measure and draw text with an optional
 * halo, and images scale to fit.
 */
#include "framework/gui/elementos.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "framework/gui/mensagens.h"

namespace margivo {
namespace {

// The outline of a rectangle whose corners in `cantos` are rounded with radii
// rx and ry, clockwise from the top-left.
QPainterPath CaminhoArredondado(const QRectF& r, double rx, double ry, TCantos cantos) {
  QPainterPath caminho;
  // No radius, or no corner chosen, gives the plain rectangle. A zero or negative radius lands
  // here too.
  if (rx <= 0 || ry <= 0 || cantos == 0) {
    caminho.addRect(r);
    return caminho;
  }
  // TCantos is a set of bits, and tem tests one TCanto in it.
  const auto tem = [cantos](TCanto c) { return (cantos & static_cast<int>(c)) != 0; };
  const double dx = 2 * rx, dy = 2 * ry;
  // The outline starts on the top edge, past the top-left arc when that corner is rounded, so the
  // last arc ends back at this point.
  caminho.moveTo(r.left() + (tem(TCanto::SuperiorEsquerdo) ? rx : 0), r.top());
  if (tem(TCanto::SuperiorDireito)) {
    caminho.lineTo(r.right() - rx, r.top());
    // Each arc sweeps -90 degrees, clockwise on screen, inside the corner's 2rx by 2ry box. This
    // one runs from twelve to three o'clock, joining the top edge to the right edge.
    caminho.arcTo(QRectF(r.right() - dx, r.top(), dx, dy), 90, -90);
  } else {
    caminho.lineTo(r.right(), r.top());
  }
  if (tem(TCanto::InferiorDireito)) {
    caminho.lineTo(r.right(), r.bottom() - ry);
    // Three to six o'clock: right edge to bottom edge.
    caminho.arcTo(QRectF(r.right() - dx, r.bottom() - dy, dx, dy), 0, -90);
  } else {
    caminho.lineTo(r.right(), r.bottom());
  }
  if (tem(TCanto::InferiorEsquerdo)) {
    caminho.lineTo(r.left() + rx, r.bottom());
    // Six to nine o'clock: bottom edge to left edge.
    caminho.arcTo(QRectF(r.left(), r.bottom() - dy, dx, dy), 270, -90);
  } else {
    caminho.lineTo(r.left(), r.bottom());
  }
  if (tem(TCanto::SuperiorEsquerdo)) {
    caminho.lineTo(r.left(), r.top() + ry);
    // Nine to twelve o'clock, back to the starting point.
    caminho.arcTo(QRectF(r.left(), r.top(), dx, dy), 180, -90);
  } else {
    caminho.lineTo(r.left(), r.top());
  }
  caminho.closeSubpath();
  return caminho;
}

}  // namespace

// ---------------------------------------------------------------------------
// TElemento

TElemento::TElemento(TFormTransparente* form) : QObject(form) { alterado(); }

// QObject has already set the parent, so alterado() finds the form and it learns of the new
// element.
TElemento::TElemento(TElemento* pai) : QObject(pai) { alterado(); }

TElemento::~TElemento() {
  // The form drops its references through QPointer; what is left to do is
  // the repaint and the input region without this element.
  if (TFormTransparente* f = form()) f->elementoAlterado();
}

TFormTransparente* TElemento::form() const noexcept {
  // While a parent is being destroyed it is no longer a TElemento (its
  // derived parts are gone), so the walk ends there with nullptr.
  for (QObject* p = parent(); p != nullptr; p = p->parent()) {
    if (auto* f = qobject_cast<TFormTransparente*>(p)) return f;
    // A parent that is neither a form nor an element ends the walk, so an element off any form
    // notifies nobody.
    if (qobject_cast<TElemento*>(p) == nullptr) return nullptr;
  }
  return nullptr;
}

TElemento* TElemento::elementoPai() const noexcept { return qobject_cast<TElemento*>(parent()); }

// Only the children that are elements are returned, in the order of children(), which is also the
// order siblings are drawn in.
std::vector<TElemento*> TElemento::elementos() const {
  std::vector<TElemento*> filhos;
  for (QObject* o : children())
    if (auto* e = qobject_cast<TElemento*>(o)) filhos.push_back(e);
  return filhos;
}

// Equal values return early, so setting an unchanged position causes no repaint.
void TElemento::setPosition(const QPointF& posicao) {
  if (posicao == posicao_) return;
  posicao_ = posicao;
  alterado();
}

void TElemento::setSize(double largura, double altura) {
  // Negative sizes clamp to zero: setSize(-5, 10) stores 0 by 10.
  const QSizeF novo(std::max(0.0, largura), std::max(0.0, altura));
  if (novo == tamanho_) return;
  tamanho_ = novo;
  alterado();
}

// Adds the position of each ancestor element; the form adds nothing. For example, (5,5) inside a
// parent at (10,20) gives (15,25).
QPointF TElemento::posicaoNoForm() const {
  QPointF p = posicao_;
  for (const TElemento* e = elementoPai(); e != nullptr; e = e->elementoPai()) p += e->position();
  return p;
}

void TElemento::setVisible(bool visivel) {
  if (visivel == visivel_) return;
  visivel_ = visivel;
  alterado();
}

// The element shows only when it and every element above it are visible.
bool TElemento::visivelNoForm() const {
  for (const TElemento* e = this; e != nullptr; e = e->elementoPai())
    if (!e->isVisible()) return false;
  return true;
}

void TElemento::setOpacity(double opacidade) {
  // Out-of-range values are clamped, so 1.5 is stored as 1.
  opacidade = std::clamp(opacidade, 0.0, 1.0);
  if (opacidade == opacidade_) return;
  opacidade_ = opacidade;
  alterado();
}

void TElemento::trazParaFrente() {
  // Siblings are drawn in the order of their parent's children: taking the
  // element out and putting it back makes it the last one.
  QObject* pai = parent();
  setParent(nullptr);
  // alterado() runs only after the element is back under its parent, because while detached form()
  // finds no form.
  setParent(pai);
  alterado();
}

// A plain product up the chain, with no minimum applied, unlike opacidadeDesenhada().
double TElemento::opacidadeAbsoluta() const {
  double o = 1;
  for (const TElemento* e = this; e != nullptr; e = e->elementoPai()) o *= e->opacity();
  return o;
}

void TElemento::setMinimumOpacity(double opacidade) {
  opacidade = std::clamp(opacidade, 0.0, 1.0);
  if (opacidade == opacidadeMinima_) return;
  opacidadeMinima_ = opacidade;
  alterado();
}

double TElemento::opacidadeSob(double herdada) const noexcept {
  const double o = herdada * opacity();
  // Worked example: inherited 0.5 times own 0.2 gives 0.1, raised to a minimum of 0.3. An opacity
  // of exactly 0 stays 0, so the element stays invisible.
  return o > 0 ? std::max(o, minimumOpacity()) : 0.0;
}

double TElemento::opacidadeDesenhada() const {
  std::vector<const TElemento*> cadeia;
  for (const TElemento* e = this; e != nullptr; e = e->elementoPai()) cadeia.push_back(e);
  double o = 1;
  // Walks from the top ancestor down, so each level's minimum applies to what it inherits. A
  // parent at 0.5 and a child at 0.2 with a minimum of 0.3 give max(0.1, 0.3) = 0.3.
  for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it) o = (**it).opacidadeSob(o);
  return o;
}

void TElemento::desenha(QPainter&) const {}

QPainterPath TElemento::forma() const {
  QPainterPath caminho;
  // The default outline is the element's box at its local origin.
  caminho.addRect(QRectF(QPointF(0, 0), tamanho_));
  return caminho;
}

void TElemento::alterado() {
  if (TFormTransparente* f = form()) f->elementoAlterado();
}

// ---------------------------------------------------------------------------
// Gradients

std::vector<std::pair<double, QColor>> PontosDoGradiente(
    const std::vector<std::pair<double, QColor>>& pontos) {
  // How far apart two stops that share an offset are drawn.
  constexpr double kSeparacao = 1e-4;
  auto ordenados = pontos;
  // Offsets are clamped to [0,1]. The stable sort keeps the caller's order among stops that share
  // an offset, so that order decides which colour comes first.
  for (auto& p : ordenados) p.first = std::clamp(p.first, 0.0, 1.0);
  std::stable_sort(ordenados.begin(), ordenados.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<double, QColor>> resultado;
  for (size_t i = 0; i < ordenados.size();) {
    size_t j = i;
    while (j + 1 < ordenados.size() && ordenados[j + 1].first == ordenados[i].first) ++j;
    const double offset = ordenados[i].first;
    if (j == i) {
      resultado.push_back(ordenados[i]);
    } else if (offset < 1) {
      // Below 1, the last colour is moved forward by 1e-4, or by half the gap to the next offset,
      // which makes a hard edge. Stops at 0.5 and 0.5 with the next at 0.50005 put the second
      // colour at 0.500025.
      const double seguinte = j + 1 < ordenados.size() ? ordenados[j + 1].first : 1.0;
      resultado.emplace_back(offset, ordenados[i].second);
      resultado.emplace_back(offset + std::min(kSeparacao, (seguinte - offset) / 2),
                             ordenados[j].second);
    } else {
      // At offset 1 there is no room after, so the first colour moves back instead, by at most
      // half the distance to the last stop written.
      const double anterior = resultado.empty() ? 0.0 : resultado.back().first;
      resultado.emplace_back(offset - std::min(kSeparacao, (offset - anterior) / 2),
                             ordenados[i].second);
      resultado.emplace_back(offset, ordenados[j].second);
    }
    i = j + 1;
  }
  return resultado;
}

// ---------------------------------------------------------------------------
// TRectangle

void TRectangle::setFillNone() {
  preenchimento_ = Preenchimento::Nenhum;
  alterado();
}

void TRectangle::setFillColor(const QColor& cor) {
  preenchimento_ = Preenchimento::Solido;
  corFundo_ = cor;
  alterado();
}

void TRectangle::setFillGradient(const TGradiente& gradiente) {
  preenchimento_ = Preenchimento::Gradiente;
  gradiente_ = gradiente;
  alterado();
}

void TRectangle::setFillBitmap(const QPixmap& imagem, bool ladrilho) {
  preenchimento_ = Preenchimento::Imagem;
  imagem_ = imagem;
  ladrilho_ = ladrilho;
  alterado();
}

void TRectangle::setStrokeNone() {
  contorno_ = false;
  alterado();
}

void TRectangle::setStrokeColor(const QColor& cor) {
  contorno_ = true;
  corContorno_ = cor;
  alterado();
}

void TRectangle::setRadius(double xRadius, double yRadius) {
  raioX_ = xRadius;
  raioY_ = yRadius;
  alterado();
}

void TRectangle::setCorners(TCantos cantos) {
  cantos_ = cantos;
  alterado();
}

std::pair<double, double> TRectangle::raios() const {
  // Radii are capped at half the width and height: a 100 by 20 box with radius 15 gives (15, 10).
  return {std::min(raioX_, width() / 2), std::min(raioY_, height() / 2)};
}

std::pair<double, double> TRoundRect::raios() const {
  // Ignores the radii that were set; half the shorter side rounds both ends fully.
  const double r = std::min(width(), height()) / 2;
  return {r, r};
}

QPainterPath TRectangle::forma() const {
  const auto [rx, ry] = raios();
  return CaminhoArredondado(QRectF(0, 0, width(), height()), rx, ry, cantos_);
}

// True when the fill or the stroke has any non-transparent part. An image counts when it is not
// null.
bool TRectangle::desenhaAlgo() const {
  bool fundo = false;
  switch (preenchimento_) {
    case Preenchimento::Nenhum:
      break;
    case Preenchimento::Solido:
      fundo = corFundo_.alpha() > 0;
      break;
    case Preenchimento::Gradiente:
      fundo = std::any_of(gradiente_.pontos.begin(), gradiente_.pontos.end(),
                          [](const auto& p) { return p.second.alpha() > 0; });
      break;
    case Preenchimento::Imagem:
      fundo = !imagem_.isNull();
      break;
  }
  return fundo || (contorno_ && corContorno_.alpha() > 0);
}

void TRectangle::desenha(QPainter& painter) const {
  const QPainterPath caminho = forma();
  switch (preenchimento_) {
    case Preenchimento::Nenhum:
      break;
    case Preenchimento::Solido:
      painter.fillPath(caminho, corFundo_);
      break;
    case Preenchimento::Gradiente: {
      // Start and end are fractions of the box: (0,0) to (0,1) runs from top to bottom.
      QLinearGradient g(gradiente_.inicio.x() * width(), gradiente_.inicio.y() * height(),
                        gradiente_.fim.x() * width(), gradiente_.fim.y() * height());
      QGradientStops stops;
      for (const auto& [offset, cor] : PontosDoGradiente(gradiente_.pontos))
        stops.append({offset, cor});
      g.setStops(stops);
      painter.fillPath(caminho, g);
      break;
    }
    case Preenchimento::Imagem:
      // A tiled image repeats through the brush. Otherwise the whole image is stretched over the
      // box and clipped to the outline.
      if (ladrilho_) {
        painter.fillPath(caminho, QBrush(imagem_));
      } else {
        painter.save();
        painter.setClipPath(caminho, Qt::IntersectClip);
        painter.drawPixmap(QRectF(0, 0, width(), height()), imagem_, QRectF(imagem_.rect()));
        painter.restore();
      }
      break;
  }
  if (contorno_ && corContorno_.alpha() > 0) {
    painter.save();
    // The stroke is a one-pixel pen along the same outline, with no brush, so the fill is not
    // painted again.
    painter.setPen(QPen(corContorno_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(caminho);
    painter.restore();
  }
}

// ---------------------------------------------------------------------------
// TLine

void TLine::setStrokeColor(const QColor& cor) {
  cor_ = cor;
  alterado();
}

void TLine::desenha(QPainter& painter) const {
  painter.save();
  // Antialiasing is off so the one-pixel line is not blended into the neighbouring pixels.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(cor_, 1));
  painter.drawLine(QPointF(0, 0), QPointF(0, height()));
  painter.restore();
}

QPainterPath TLine::forma() const {
  QPainterPath caminho;
  // The outline is the one-pixel strip the line is drawn in.
  caminho.addRect(QRectF(0, 0, 1, height()));
  return caminho;
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TElemento* pai) : TElemento(pai) {
  setHitTest(false);
  setSize(kLarguraPadrao, kAlturaPadrao);
}

void TLabel::setText(const QString& texto) {
  if (texto == texto_) return;
  texto_ = texto;
  // Setters that change the text or its font resize first, when autoSize is on, and then repaint.
  // Alignment, wrapping and margins do not change the size.
  ajustaTamanho();
  alterado();
}

void TLabel::setFontFamily(const QString& familia) {
  familia_ = familia;
  ajustaTamanho();
  alterado();
}

void TLabel::setFontSize(double tamanho) {
  tamanhoFonte_ = tamanho;
  ajustaTamanho();
  alterado();
}

void TLabel::setFontStyle(TEstilosFonte estilo) {
  estilo_ = estilo;
  ajustaTamanho();
  alterado();
}

void TLabel::setTextAlign(TAlinhamento alinhamento) {
  alinhamento_ = alinhamento;
  alterado();
}

void TLabel::setWordWrap(bool quebra) {
  quebra_ = quebra;
  alterado();
}

void TLabel::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  // No alterado() call here: a repaint follows only from setSize inside ajustaTamanho, when the
  // size actually changes.
  ajustaTamanho();
}

void TLabel::setStyleLookup(const QString& nome) {
  estilo_nome_ = nome;
  alterado();
}

void TLabel::setTextMargins(double esquerda, double direita) {
  margemEsquerda_ = esquerda;
  margemDireita_ = direita;
  alterado();
}

QRectF TLabel::areaDoTexto() const {
  // The width left after both margins, never negative.
  return QRectF(margemEsquerda_, 0, std::max(0.0, width() - margemEsquerda_ - margemDireita_),
                height());
}

void TLabel::setShrinkToFit(bool encolhe) {
  encolhe_ = encolhe;
  alterado();
}

void TLabel::setHalo(const QColor& cor) {
  halo_ = cor;
  alterado();
}

QFont TLabel::fonteDesenhada() const {
  QFont f = fonte();
  // Wrapped text, empty text or a label that does not shrink keeps its font.
  if (!encolhe_ || quebra_ || texto_.isEmpty()) return f;
  const double largura = areaDoTexto().width();
  // Shrinks one pixel at a time until the single line fits the text area, or the size reaches
  // kMenorFonteQueCabe.
  while (f.pixelSize() > kMenorFonteQueCabe && QFontMetricsF(f).horizontalAdvance(texto_) > largura)
    f.setPixelSize(f.pixelSize() - 1);
  return f;
}

QFont TLabel::fonte() const {
  QFont f = QGuiApplication::font();
  if (!familia_.isEmpty()) f.setFamily(familia_);
  // The size is rounded to whole pixels and is at least 1: 0.4 gives 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(tamanhoFonte_))));
  f.setBold((estilo_ & Negrito) != 0);
  f.setItalic((estilo_ & Italico) != 0);
  f.setUnderline((estilo_ & Sublinhado) != 0);
  f.setStrikeOut((estilo_ & Riscado) != 0);
  return f;
}

QColor TLabel::corDoTexto() const {
  // The colour comes from the form's named style, and is white when there is no form.
  if (const TFormTransparente* f = form()) return f->corDoEstilo(estilo_nome_);
  return Qt::white;
}

void TLabel::ajustaTamanho() {
  if (!autoSize_) return;
  const QFontMetricsF fm(fonte());
  // The box is the text's advance width and line height, each rounded up.
  setSize(std::ceil(fm.horizontalAdvance(texto_)), std::ceil(fm.height()));
}

namespace {

int FlagsDoTexto(TAlinhamento alinhamento, bool quebra) {
  // TextDontClip lets text run outside the area; forma() covers that overflow.
  int flags = Qt::AlignVCenter | Qt::TextDontClip;
  switch (alinhamento) {
    case TAlinhamento::Centro:
      flags |= Qt::AlignHCenter;
      break;
    case TAlinhamento::Inicio:
      flags |= Qt::AlignLeft;
      break;
    case TAlinhamento::Fim:
      flags |= Qt::AlignRight;
      break;
  }
  flags |= quebra ? Qt::TextWordWrap : Qt::TextSingleLine;
  return flags;
}

}  // namespace

void TLabel::desenha(QPainter& painter) const {
  if (texto_.isEmpty()) return;
  const QFont f = fonteDesenhada();
  const int flags = FlagsDoTexto(alinhamento_, quebra_);
  const QRectF area = areaDoTexto();
  if (!halo_.isValid() || halo_.alpha() == 0) {
    painter.save();
    painter.setFont(f);
    painter.setPen(corDoTexto());
    painter.drawText(area, flags, texto_);
    painter.restore();
    return;
  }
  // The rim and the letters are drawn opaque in a layer of their own, which
  // then takes the painter's opacity as one: drawn straight, translucent
  // letters would let the rim show through them.
  const QRectF camada = forma().boundingRect().adjusted(-2, -2, 2, 2);
  // The layer is sized in device pixels, so the halo stays sharp on high-DPI screens.
  const qreal escala = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  QImage imagem((camada.size() * escala).toSize(), QImage::Format_ARGB32_Premultiplied);
  imagem.setDevicePixelRatio(escala);
  imagem.fill(Qt::transparent);
  {
    QPainter p(&imagem);
    p.setRenderHints(painter.renderHints());
    p.translate(-camada.topLeft());
    p.setFont(f);
    p.setPen(halo_);
    // Eight one-pixel offsets draw the rim around the glyphs, and the letters are then drawn over
    // it.
    for (const QPointF desvio : {QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0),
                                 QPointF(1, 0), QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1)})
      p.drawText(area.translated(desvio), flags, texto_);
    p.setPen(corDoTexto());
    p.drawText(area, flags, texto_);
  }
  painter.drawImage(camada.topLeft(), imagem);
}

QPainterPath TLabel::forma() const {
  // The text may run past the box (above and below for a tall font, sideways
  // for a long text); the shape covers both.
  const QFontMetricsF fm(fonteDesenhada());
  const QRectF caixa(0, 0, width(), height());
  const QRectF texto = fm.boundingRect(areaDoTexto(), FlagsDoTexto(alinhamento_, quebra_),
                                       texto_.isEmpty() ? " " : texto_);
  QPainterPath caminho;
  caminho.addRect(caixa.united(texto));
  return caminho;
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TElemento* pai) : TElemento(pai) { setSize(0, 0); }

void TImage::setBitmap(const QPixmap& imagem) {
  imagem_ = imagem;
  // Only an element with no size takes the image's device-independent size.
  if (size().isEmpty()) {
    const QSizeF proprio = imagem.deviceIndependentSize();
    setSize(proprio.width(), proprio.height());
  }
  alterado();
}

QRectF TImage::areaDaImagem() const {
  if (imagem_.isNull() || size().isEmpty()) return {};
  const QSizeF proprio = imagem_.deviceIndependentSize();
  // Fits while keeping the aspect ratio, centred: a 200 by 100 image in a 100 by 100 box scales by
  // 0.5 to 100 by 50 at (0, 25).
  const double escala = std::min(width() / proprio.width(), height() / proprio.height());
  const QSizeF area = proprio * escala;
  return {QPointF((width() - area.width()) / 2, (height() - area.height()) / 2), area};
}

void TImage::desenha(QPainter& painter) const {
  if (imagem_.isNull()) return;
  painter.drawPixmap(areaDaImagem(), imagem_, QRectF(imagem_.rect()));
}

}  // namespace margivo
