// The tipping dialog: lucky amounts, the caption, a custom amount, the provider, and the
// payment order's QR code until the order reads paid.
import { useEffect, useRef, type CSSProperties } from 'react';
import { QRCodeSVG } from 'qrcode.react';
import { useStore } from 'zustand';
import { useI18n, useLanguageStore } from '../../services/stores/languageStore';
import { useLlmChat } from '../../services/llm/llmChat';
import { energyPercent, isValidAmount, parseAmount } from './amounts';
import { isTippingAvailable, OFFERED_PAYMENT_PROVIDERS } from './paymentSettings';
import { tippingTexts, type TippingTexts } from './texts';
import { tipStore } from './tipSession';
import type { TipState } from './tipStore';
import './tipping.css';

export interface TippingDialogProps {
  onClose: () => void;
  error: string;
  setError: (error: string) => void;
}

const SPIN_FACE = '888.8';

function OrderArea({ state, texts, onDone }: { state: TipState; texts: TippingTexts; onDone: () => void }) {
  const { order, status, orderAmount } = state;
  const areaRef = useRef<HTMLDivElement>(null);
  const paid = order !== null && status === 'paid';
  // A new QR code or the thank-you box may open below the fold of a small window.
  useEffect(() => {
    areaRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, [order, paid]);
  if (!order) return null;
  if (paid) {
    return (
      <div className="tokens-success" data-testid="tip-paid" ref={areaRef}>
        <div className="tokens-success-disc" aria-hidden="true">
          ✓
        </div>
        <h3>{texts.paidTitle}</h3>
        <p>{texts.paidLine(orderAmount)}</p>
        <button type="button" className="tokens-done" onClick={onDone}>
          {texts.done}
        </button>
      </div>
    );
  }
  const ended = status === 'closed' || status === 'failed';
  return (
    <div className="tokens-order" data-testid="tip-order" ref={areaRef}>
      <div className="tokens-qr" data-testid="tip-qr">
        <QRCodeSVG value={order.qrCode} size={180} level="M" boostLevel={false} fgColor="#111827" bgColor="#fff" />
      </div>
      <div className="tokens-order-amount">
        <span>¥</span>
        {orderAmount}
      </div>
      <p className={ended ? 'tokens-order-hint tokens-order-ended' : 'tokens-order-hint'} data-testid="tip-order-hint">
        {ended ? texts.closedHint : texts.scanHint}
      </p>
    </div>
  );
}

export function TippingDialog({ onClose, error, setError }: TippingDialogProps) {
  const state = useStore(tipStore);
  const lang = useLanguageStore((s) => s.lang);
  const t = useI18n();
  const { chat } = useLlmChat();
  const texts = tippingTexts(lang);
  const dialogRef = useRef<HTMLDivElement>(null);

  const amount = parseAmount(state.amountText);
  const valid = isValidAmount(amount);
  const energy = energyPercent(amount);
  const available = isTippingAvailable();

  useEffect(() => {
    const store = tipStore.getState();
    store.bindErrorSink(setError);
    store.openTippingDialog();
    dialogRef.current?.focus();
    return () => {
      tipStore.getState().closeTippingDialog();
      tipStore.getState().bindErrorSink(null);
    };
  }, [setError]);

  useEffect(() => {
    tipStore.getState().updateAmountCaption(lang, chat);
  }, [state.open, state.amountText, valid, lang, chat]);

  const actions = tipStore.getState();
  const singleProvider = OFFERED_PAYMENT_PROVIDERS.length === 1;

  return (
    <div
      ref={dialogRef}
      className="tokens-dialog"
      role="dialog"
      aria-modal="true"
      aria-labelledby="tokens-title"
      tabIndex={-1}
      data-testid="tipping-dialog"
    >
      <header className="tokens-hero">
        <button type="button" className="tokens-close" title={t.common.close} aria-label={t.common.close} onClick={onClose}>
          ✕
        </button>
        <span className="tokens-spark tokens-spark-a" aria-hidden="true">
          ✦
        </span>
        <span className="tokens-spark tokens-spark-b" aria-hidden="true">
          ✦
        </span>
        <div className="tokens-fuel" aria-hidden="true">
          ⛽
        </div>
        <p className="tokens-hero-line">{texts.heroLine}</p>
        <h2 id="tokens-title" className="tokens-title">
          {texts.title}
        </h2>
        <p className="tokens-subtitle">{texts.subtitle}</p>
      </header>

      <div className="tokens-content">
        <div className="tokens-heading">
          <h3>{texts.amountHeading}</h3>
          <small>{texts.amountRange}</small>
        </div>

        <section className="tokens-slot">
          <div className="tokens-slot-top">
            <span aria-hidden="true">★</span>
            <span>{texts.slotTitle}</span>
            <span aria-hidden="true">★</span>
          </div>
          <div className="tokens-slot-body">
            <div className={state.spinning ? 'tokens-reels tokens-spinning' : 'tokens-reels'} aria-live="polite" data-testid="tip-reels">
              {state.luckyAmounts.map((lucky, i) => {
                const active = !state.spinning && lucky === state.amountText;
                return (
                  <button
                    key={i}
                    type="button"
                    className={active ? 'tokens-reel tokens-reel-active' : 'tokens-reel'}
                    aria-label={texts.reelLabel(state.spinning ? SPIN_FACE : lucky)}
                    aria-pressed={active}
                    disabled={state.spinning}
                    onClick={() => actions.setTipAmount(lucky)}
                  >
                    <span className="tokens-reel-yen">¥</span>
                    <span className="tokens-reel-digits">{state.spinning ? SPIN_FACE : lucky}</span>
                  </button>
                );
              })}
            </div>
            <button
              type="button"
              className={state.spinning ? 'tokens-lever tokens-lever-pulled' : 'tokens-lever'}
              aria-label={texts.leverLabel}
              title={texts.leverTitle}
              disabled={state.spinning}
              onClick={() => actions.pullLuckyLever()}
              data-testid="tip-lever"
            >
              <span className="tokens-lever-stick" />
              <span className="tokens-lever-knob" />
              <span className="tokens-lever-base" />
            </button>
          </div>
          <p className="tokens-slot-hint">{texts.leverHint}</p>
        </section>

        <section className="tokens-energy">
          <div className="tokens-energy-track">
            <div className="tokens-energy-fill" style={{ width: energy + '%' }} data-testid="tip-energy" />
          </div>
          <div className="tokens-energy-row">
            <p className="tokens-caption" aria-live="polite" data-testid="tip-caption">
              {state.captionLoading && (
                <span className="tokens-dots" aria-hidden="true" data-testid="tip-caption-loading">
                  <i />
                  <i />
                </span>
              )}
              <span className="tokens-caption-text">{state.caption}</span>
            </p>
            <span className="tokens-full">{texts.fullPower}</span>
          </div>
        </section>

        <section className="tokens-custom">
          <div className="tokens-custom-hint">
            <strong>{texts.customHint}</strong>
            <span>{texts.customSub}</span>
          </div>
          <label className={valid ? 'tokens-field' : 'tokens-field tokens-field-invalid'}>
            <span aria-hidden="true">¥</span>
            <input
              type="number"
              min={0.01}
              step={0.01}
              max={200}
              placeholder="0.01"
              value={state.amountText}
              aria-label={texts.customLabel}
              aria-invalid={!valid}
              onChange={(e) => actions.setTipAmount(e.target.value)}
              data-testid="tip-amount"
            />
            <span aria-hidden="true">CNY</span>
          </label>
        </section>

        <div className={singleProvider ? 'tokens-providers tokens-providers-single' : 'tokens-providers'}>
          {OFFERED_PAYMENT_PROVIDERS.map((p) => {
            const chosen = p.provider === state.provider;
            const style: CSSProperties | undefined = chosen ? { borderColor: p.color, background: p.color + '1f' } : undefined;
            return (
              <button
                key={p.provider}
                type="button"
                className="tokens-provider"
                aria-pressed={chosen}
                style={style}
                onClick={() => actions.setTipProvider(p.provider)}
                data-provider={p.provider}
              >
                <span className="tokens-provider-badge" style={{ background: p.color }}>
                  {p.badge}
                </span>
                <span className="tokens-provider-label">{p.label}</span>
                <span className="tokens-provider-check" style={{ color: p.color, visibility: chosen ? 'visible' : 'hidden' }}>
                  ✓
                </span>
              </button>
            );
          })}
        </div>

        <button
          type="button"
          className="tokens-submit"
          disabled={!available || state.submitting || !valid}
          aria-busy={state.submitting}
          onClick={() => void actions.submitTipOrder(lang)}
          data-testid="tip-submit"
        >
          {available ? (
            <>
              <span aria-hidden="true">♥</span> {texts.submit}
            </>
          ) : (
            texts.unavailable
          )}
        </button>

        {error !== '' && (
          <p className="tokens-error" role="alert" data-testid="tip-error">
            {error}
          </p>
        )}

        <OrderArea state={state} texts={texts} onDone={onClose} />

        <footer className="tokens-footer">
          <span aria-hidden="true">✦</span>
          {texts.footer}
          <span aria-hidden="true">✦</span>
        </footer>
      </div>
    </div>
  );
}
