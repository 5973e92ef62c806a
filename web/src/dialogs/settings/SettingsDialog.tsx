// The modal settings window. Every edit goes to the settings store at once; Save and Cancel
// only close the dialog.
import { useCallback, useRef, useState, type CSSProperties } from 'react';
import { useI18n } from '../../services/stores/languageStore';
import { listProviderModels } from '../../services/llm/modelDiscovery';
import { resolveProviderApiKey } from '../../services/llm/providerResolve';
import { refusalText, useRefusedWrites } from '../../services/stores/refusedWrites';
import { SETTINGS_STORAGE_KEY, useSettingsStore } from '../../services/stores/settingsStore';
import type { ProviderId } from '../../services/llm/types';
import { FallbackTab } from './FallbackTab';
import { ProviderModelTab } from './ProviderModelTab';
import { ACCENT_BUTTON_STYLE, SECONDARY_BUTTON_STYLE, STATUS_RED, withDisabled } from './styles';
import { WereadKeyTab } from './WereadKeyTab';

export type SettingsTabId = 'llm' | 'fallback' | 'weread' | 'skills' | 'kb' | 'memory' | 'about';

export const APP_VERSION_TEXT = 'Version: v0.1.1';

const BACKDROP_STYLE: CSSProperties = {
  position: 'fixed',
  inset: 0,
  zIndex: 1000,
  background: 'rgba(0, 0, 0, 0.5)',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};

const PANEL_STYLE: CSSProperties = {
  width: 600,
  maxWidth: 'calc(100vw - 32px)',
  maxHeight: '80vh',
  display: 'flex',
  flexDirection: 'column',
  borderRadius: 10,
  background: 'var(--bg-primary)',
  color: 'var(--text-primary)',
  border: '1px solid var(--border)',
  boxShadow: '0 16px 48px rgba(0, 0, 0, 0.35)',
  overflow: 'hidden',
};

const ICON_BUTTON_STYLE: CSSProperties = {
  background: 'none',
  border: 'none',
  color: 'var(--text-secondary)',
  fontSize: 14,
  cursor: 'pointer',
  width: 28,
  height: 28,
  borderRadius: 4,
};

const NOT_KEPT_STYLE: CSSProperties = { flex: 1, minWidth: 0, fontSize: 12, lineHeight: 1.5, color: STATUS_RED };

function ComingSoon({ label }: { label: string }) {
  const t = useI18n();
  return (
    <div style={{ textAlign: 'center', color: 'var(--text-muted)', fontSize: 13, marginTop: 40 }} data-testid="coming-soon">
      {t.settings.comingSoon(label)}
    </div>
  );
}

function AboutTab() {
  const t = useI18n();
  return (
    <div style={{ fontSize: 13, color: 'var(--text-secondary)', lineHeight: 2 }} data-testid="tab-about">
      <p>{APP_VERSION_TEXT}</p>
      <p>{t.settings.aboutDescription}</p>
    </div>
  );
}

export function SettingsDialog({ onClose }: { onClose: () => void }) {
  const t = useI18n();
  const theme = useSettingsStore((s) => s.theme);
  const llmConfig = useSettingsStore((s) => s.llmConfig);
  const providerConfigs = useSettingsStore((s) => s.providerConfigs);
  const fallbacks = useSettingsStore((s) => s.fallbacks);
  const setLlmConfig = useSettingsStore((s) => s.setLlmConfig);
  const setProviderConfig = useSettingsStore((s) => s.setProviderConfig);
  const setFallbacks = useSettingsStore((s) => s.setFallbacks);
  // Set while the settings as shown are not the stored ones: the edit lives until a restart only.
  const notKept = useRefusedWrites((s) => s.refused[SETTINGS_STORAGE_KEY]);

  const [tab, setTab] = useState<SettingsTabId>('llm');
  const [loading, setLoading] = useState(false);
  const [testStatus, setTestStatus] = useState('');
  const [busy, setBusy] = useState(false);
  const pressedOnBackdrop = useRef(false);

  const provider = llmConfig.provider;
  const pCfg = providerConfigs[provider] ?? {};
  // Edits start from the store's latest record, so an answer that arrives late (a saved key,
  // a model list) never puts back a value the user has changed since.
  const updateProvider = useCallback(
    (id: ProviderId, patch: Partial<typeof pCfg>) =>
      setProviderConfig(id, { ...(useSettingsStore.getState().providerConfigs[id] ?? {}), ...patch }),
    [setProviderConfig],
  );

  const close = () => {
    if (!busy) onClose();
  };

  const testProviderConnection = async () => {
    const tested = provider;
    setLoading(true);
    setTestStatus('');
    try {
      const state = useSettingsStore.getState();
      const models = await listProviderModels(
        tested,
        state.providerConfigs[tested]?.baseUrl,
        resolveProviderApiKey(state, tested),
      );
      updateProvider(tested, { models });
    } catch (error) {
      setTestStatus(t.settings.testFail(String(error)));
    } finally {
      setLoading(false);
    }
  };

  const tabs: { id: SettingsTabId; label: string }[] = [
    { id: 'llm', label: t.settings.tabLlm },
    { id: 'fallback', label: t.settings.tabFallback },
    { id: 'weread', label: t.settings.tabWeRead },
    { id: 'skills', label: t.settings.tabSkills },
    { id: 'kb', label: t.settings.tabKb },
    { id: 'memory', label: t.settings.tabMemory },
    { id: 'about', label: t.settings.tabAbout },
  ];

  let body;
  if (tab === 'llm') {
    body = (
      <ProviderModelTab
        key={provider}
        llmConfig={llmConfig}
        pCfg={pCfg}
        modelList={Array.isArray(pCfg.models) ? pCfg.models : []}
        loadingModels={loading}
        testStatus={testStatus}
        onFetchModels={testProviderConnection}
        onProviderChange={(next) => setLlmConfig({ provider: next, model: useSettingsStore.getState().providerConfigs[next]?.model ?? '' })}
        onModelChange={(model) => {
          setLlmConfig({ model });
          updateProvider(provider, { model });
        }}
        onBaseUrlChange={(baseUrl) => updateProvider(provider, { baseUrl })}
        onApiKeyChange={(apiKey) => updateProvider(provider, { apiKey })}
      />
    );
  } else if (tab === 'fallback') {
    body = (
      <FallbackTab
        primary={{ provider, model: llmConfig.model }}
        providerConfigs={providerConfigs}
        fallbacks={fallbacks}
        onChange={setFallbacks}
      />
    );
  } else if (tab === 'weread') {
    body = <WereadKeyTab onBusyChange={setBusy} />;
  } else if (tab === 'about') {
    body = <AboutTab />;
  } else {
    body = <ComingSoon label={tabs.find((x) => x.id === tab)!.label} />;
  }

  return (
    <div
      style={{ ...BACKDROP_STYLE, colorScheme: theme }}
      data-testid="settings-backdrop"
      onMouseDown={(e) => (pressedOnBackdrop.current = e.target === e.currentTarget)}
      onClick={(e) => {
        // Only a click that began and ended on the backdrop itself: a text selection dragged
        // out of a field must not close the dialog.
        if (e.target === e.currentTarget && pressedOnBackdrop.current) close();
        pressedOnBackdrop.current = false;
      }}
    >
      <div role="dialog" aria-modal="true" aria-label={t.settings.title} style={PANEL_STYLE} data-testid="settings-dialog">
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', padding: '12px 16px', borderBottom: '1px solid var(--border)' }}>
          <span style={{ fontSize: 14, fontWeight: 600 }}>{t.settings.title}</span>
          <button type="button" style={withDisabled(ICON_BUTTON_STYLE, busy)} disabled={busy} onClick={close} aria-label={t.common.close} data-testid="settings-close">
            ✕
          </button>
        </div>
        <div role="tablist" style={{ display: 'flex', gap: 4, padding: '8px 16px', borderBottom: '1px solid var(--border)', overflowX: 'auto', flexShrink: 0 }}>
          {tabs.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              data-tab={id}
              onClick={() => setTab(id)}
              style={{
                padding: '5px 12px',
                fontSize: 13,
                borderRadius: 6,
                border: 'none',
                whiteSpace: 'nowrap',
                cursor: 'pointer',
                background: tab === id ? 'var(--accent)' : 'transparent',
                color: tab === id ? '#fff' : 'var(--text-secondary)',
              }}
            >
              {label}
            </button>
          ))}
        </div>
        <div style={{ padding: 16, overflowY: 'auto', flex: 1, minHeight: 0 }}>{body}</div>
        <div style={{ display: 'flex', justifyContent: 'flex-end', alignItems: 'center', gap: 8, padding: '12px 16px', borderTop: '1px solid var(--border)' }}>
          {notKept && (
            <span role="alert" style={NOT_KEPT_STYLE} data-testid="settings-not-kept">
              {refusalText(t, notKept)}
            </span>
          )}
          <button type="button" style={withDisabled(SECONDARY_BUTTON_STYLE, busy)} disabled={busy} onClick={close} data-testid="settings-cancel">
            {t.settings.cancel}
          </button>
          <button type="button" style={withDisabled(ACCENT_BUTTON_STYLE, busy)} disabled={busy} onClick={close} data-testid="settings-save">
            {t.settings.save}
          </button>
        </div>
      </div>
    </div>
  );
}
