// The studio's left pane: source or manual form, generation settings, actions, key points.
import type { CSSProperties } from 'react';
import { AiUsageMark } from '../../services/components/AiUsageMark';
import { useCardStore } from './cardStore';
import { BUTTON, ERROR_RED, Field, INPUT, NumberField, SELECT, PANE_TITLE, PRIMARY_BUTTON } from './controls';
import { MAX_CARDS, MAX_SECTIONS } from './generation';
import type { CardStudioTexts } from './texts';
import type { CardGeneration } from './useCardGeneration';
import { CARD_TONES, type CardCopy } from './vocabulary';

function MethodSwitch({ g, t }: { g: CardGeneration; t: CardStudioTexts }) {
  const option = (value: 'manual' | 'ai', label: string) => {
    const chosen = g.method === value;
    const style: CSSProperties = {
      ...BUTTON,
      minHeight: 36,
      border: '1px solid ' + (chosen ? 'var(--accent)' : 'var(--border)'),
      background: chosen ? 'transparent' : 'var(--bg-primary)',
      fontWeight: chosen ? 700 : 500,
    };
    return (
      <button type="button" aria-pressed={chosen} style={style} onClick={() => g.setMethod(value)}>
        {label}
      </button>
    );
  };
  return (
    <Field label={t.generationMode}>
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8 }}>
        {option('manual', t.manual)}
        {option('ai', t.ai)}
      </div>
    </Field>
  );
}

function ManualForm({ g, t }: { g: CardGeneration; t: CardStudioTexts }) {
  const form = g.form;
  const set = (patch: Partial<CardCopy>) => g.setForm({ ...form, ...patch });
  const setSection = (i: number, patch: Partial<CardCopy['sections'][number]>) =>
    set({ sections: form.sections.map((s, k) => (k === i ? { ...s, ...patch } : s)) });
  return (
    <>
      <Field label={t.manualTitle} htmlFor="card-manual-title">
        <input id="card-manual-title" style={INPUT} value={form.title} onChange={(e) => set({ title: e.target.value })} />
      </Field>
      <Field label={t.manualSubtitle} htmlFor="card-manual-subtitle">
        <input id="card-manual-subtitle" style={INPUT} value={form.subtitle} onChange={(e) => set({ subtitle: e.target.value })} />
      </Field>
      <Field label={t.manualSections}>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
          {form.sections.map((section, i) => (
            <div
              key={i}
              data-manual-section={i}
              style={{ padding: 9, borderRadius: 6, background: 'var(--bg-primary)', border: '1px solid var(--border)', display: 'flex', flexDirection: 'column', gap: 6 }}
            >
              <input
                style={INPUT}
                placeholder={t.manualHeading}
                aria-label={t.manualHeading + ' ' + (i + 1)}
                value={section.heading}
                onChange={(e) => setSection(i, { heading: e.target.value })}
              />
              <textarea
                style={{ ...INPUT, resize: 'vertical' }}
                rows={2}
                placeholder={t.manualBody}
                aria-label={t.manualBody + ' ' + (i + 1)}
                value={section.body}
                onChange={(e) => setSection(i, { body: e.target.value })}
              />
              {form.sections.length > 1 && (
                <button
                  type="button"
                  style={{ ...BUTTON, alignSelf: 'flex-end', color: ERROR_RED, borderColor: ERROR_RED, background: 'transparent', padding: '4px 10px' }}
                  onClick={() => set({ sections: form.sections.filter((_s, k) => k !== i) })}
                >
                  {t.removeSection}
                </button>
              )}
            </div>
          ))}
          {form.sections.length < MAX_SECTIONS && (
            <button type="button" style={BUTTON} onClick={() => set({ sections: [...form.sections, { heading: '', body: '' }] })}>
              {t.addSection}
            </button>
          )}
        </div>
      </Field>
      <Field label={t.manualFooter} htmlFor="card-manual-footer">
        <input id="card-manual-footer" style={INPUT} value={form.footer} onChange={(e) => set({ footer: e.target.value })} />
      </Field>
    </>
  );
}

function ModelForm({ g, t, lang }: { g: CardGeneration; t: CardStudioTexts; lang: string }) {
  const source = useCardStore((s) => s.source);
  const setSource = useCardStore((s) => s.setSource);
  return (
    <>
      <Field label={t.source} htmlFor="card-source">
        <textarea
          id="card-source"
          rows={10}
          style={{ ...INPUT, resize: 'vertical', lineHeight: 1.6 }}
          value={source}
          onChange={(e) => setSource(e.target.value)}
        />
      </Field>
      <Field label={t.prompt} htmlFor="card-extra">
        <textarea id="card-extra" rows={3} style={{ ...INPUT, resize: 'vertical' }} value={g.extra} onChange={(e) => g.setExtra(e.target.value)} />
      </Field>
      <Field label={t.model} htmlFor="card-model">
        <select id="card-model" style={SELECT} value={g.modelKey} onChange={(e) => g.setModelKey(e.target.value)}>
          {g.modelOptions.length === 0 ? (
            <option value="">{t.noModel}</option>
          ) : (
            g.modelOptions.map((o) => (
              <option key={o.provider + '::' + o.model} value={o.provider + '::' + o.model}>
                {o.provider + ' / ' + o.model}
              </option>
            ))
          )}
        </select>
      </Field>
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 10 }}>
        <Field label={t.category} htmlFor="card-tone">
          <select id="card-tone" style={SELECT} value={g.toneId} onChange={(e) => g.setToneId(e.target.value)}>
            {CARD_TONES.map((tone) => (
              <option key={tone.id} value={tone.id}>
                {lang === 'zh' ? tone.zh : tone.en}
              </option>
            ))}
          </select>
        </Field>
        <Field label={t.density + ' ' + g.density.toFixed(2)} htmlFor="card-density">
          <input
            id="card-density"
            type="range"
            min={0.2}
            max={1}
            step={0.05}
            value={g.density}
            onChange={(e) => g.setDensity(Number(e.target.value))}
          />
        </Field>
      </div>
      <Field label={t.count} htmlFor="card-count">
        <NumberField id="card-count" label={t.count} value={g.minCount} min={1} max={MAX_CARDS} onChange={g.setMinCount} />
      </Field>
    </>
  );
}

export function ContentPane({ g, t, lang, error, hasActive }: { g: CardGeneration; t: CardStudioTexts; lang: string; error: string; hasActive: boolean }) {
  const hasCards = useCardStore((s) => s.cards.length > 0);
  const ai = g.method === 'ai';
  const mainDisabled = g.busy || (ai && g.modelKey === '');
  const mainLabel = g.busy ? (ai ? t.generating : t.processing) : ai ? t.generate : hasCards ? t.updateManual : t.createManual;
  return (
    <>
      <div style={PANE_TITLE}>{t.content}</div>
      <MethodSwitch g={g} t={t} />
      {ai ? <ModelForm g={g} t={t} lang={lang} /> : <ManualForm g={g} t={t} />}
      <div style={{ display: 'flex', gap: 8 }}>
        <button
          type="button"
          data-card-main-action=""
          className={ai ? 'ai-action-button' : undefined}
          disabled={mainDisabled}
          style={{ ...PRIMARY_BUTTON, flex: 1, opacity: mainDisabled ? 0.55 : 1, cursor: mainDisabled ? 'default' : 'pointer' }}
          onClick={() => void (ai ? g.generateCardsWithAi() : g.saveManualCard())}
        >
          {ai && <AiUsageMark lang={lang} />}
          {mainLabel}
        </button>
        {!ai && (
          <button
            type="button"
            disabled={!hasActive || g.busy}
            style={{ ...BUTTON, color: '#fff', background: ERROR_RED, borderColor: ERROR_RED, opacity: !hasActive || g.busy ? 0.5 : 1 }}
            onClick={g.resetActiveCard}
          >
            {t.resetCard}
          </button>
        )}
      </div>
      {error !== '' && (
        <div role="alert" data-card-error="" style={{ color: ERROR_RED, fontSize: 12, lineHeight: 1.5, overflowWrap: 'anywhere' }}>
          {error}
        </div>
      )}
      {ai && (
        <div
          aria-live="polite"
          style={{ minHeight: 170, padding: '12px 14px', border: '1px solid var(--border)', borderRadius: 6, display: 'flex', flexDirection: 'column', gap: 8 }}
        >
          <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
            <span style={{ fontSize: 12, fontWeight: 600, color: 'var(--text-secondary)' }}>{t.highlights}</span>
            <button
              type="button"
              style={{ ...BUTTON, minWidth: 58, padding: '4px 8px' }}
              disabled={g.highlights === '' || g.busy}
              onClick={() => void g.copyHighlights()}
            >
              {g.copied ? t.copied : t.copyHighlights}
            </button>
          </div>
          <div
            data-card-highlights=""
            style={{ fontSize: 12, lineHeight: 1.7, whiteSpace: 'pre-wrap', color: g.highlights !== '' && !g.busy ? 'var(--text-primary)' : 'var(--text-muted)' }}
          >
            {g.busy ? t.generating : g.highlights !== '' ? g.highlights : t.highlightsHint}
          </div>
        </div>
      )}
    </>
  );
}
