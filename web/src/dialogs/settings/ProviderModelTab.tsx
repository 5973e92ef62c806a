// The model tab: provider, base URL, the provider's key in the credential store, and the model.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { useI18n } from '../../services/stores/languageStore';
import { llmClearKey, llmKeyStatus, llmSaveKey } from '../../services/llm/llmKeys';
import { DEFAULT_BASE_URLS, PROVIDER_MENU_ORDER, providerLabel } from '../../services/llm/providerCatalog';
import type { LlmConfig, ProviderConfig, ProviderId } from '../../services/llm/types';
import {
  ACCENT_BUTTON_STYLE,
  FIELD_STYLE,
  LABEL_STYLE,
  OPTION_STYLE,
  SECONDARY_BUTTON_STYLE,
  SELECT_STYLE,
  STATUS_GREEN,
  STATUS_RED,
  withDisabled,
} from './styles';

export interface ProviderModelTabProps {
  llmConfig: LlmConfig;
  pCfg: ProviderConfig;
  modelList: string[];
  loadingModels: boolean;
  testStatus: string;
  onFetchModels: () => void;
  onProviderChange: (provider: ProviderId) => void;
  onModelChange: (model: string) => void;
  onBaseUrlChange: (url: string) => void;
  onApiKeyChange: (key: string) => void;
}

export const SAVED_KEY_PLACEHOLDER = '••••••••（已保存，如需更换请输入新值）';

/** A failure line reads red, anything else green. */
export const isFailureText = (text: string): boolean => text.includes('失败') || text.includes('Failed');

function keyPlaceholder(provider: ProviderId, configured: boolean): string {
  if (configured) return SAVED_KEY_PLACEHOLDER;
  if (provider === 'copilot') return 'gho_... or ghp_...';
  return 'sk-...';
}

function KeyBlock({ provider, onApiKeyChange }: { provider: ProviderId; onApiKeyChange: (key: string) => void }) {
  const t = useI18n();
  const [input, setInput] = useState('');
  const [configured, setConfigured] = useState<boolean | null>(null);
  const [keyBusy, setKeyBusy] = useState(false);
  const [message, setMessage] = useState('');

  useEffect(() => {
    let live = true;
    llmKeyStatus(provider).then(
      (status) => live && setConfigured(status === true),
      (error) => live && setMessage(errorMessage(error)),
    );
    return () => {
      live = false;
    };
  }, [provider]);

  const save = async () => {
    const key = input.trim();
    if (key === '') return;
    setKeyBusy(true);
    setMessage('');
    try {
      await llmSaveKey(provider, key);
      onApiKeyChange(key);
      setInput('');
      setConfigured(true);
      setMessage(t.settings.testOk);
    } catch (error) {
      setMessage(t.settings.testFail(errorMessage(error)));
    } finally {
      setKeyBusy(false);
    }
  };

  const clear = async () => {
    setKeyBusy(true);
    setMessage('');
    try {
      await llmClearKey(provider);
      onApiKeyChange('');
      setConfigured(false);
    } catch (error) {
      setMessage(errorMessage(error));
    } finally {
      setKeyBusy(false);
    }
  };

  const saveDisabled = keyBusy || input.trim() === '';
  return (
    <div style={LABEL_STYLE} data-testid="key-block">
      <span>
        API Key{provider === 'custom' ? t.settings.optional : ''}
        {configured === true && <span style={{ color: '#4caf50', fontSize: 12, marginLeft: 6 }}>●已配置</span>}
      </span>
      <div style={{ display: 'flex', gap: 8 }}>
        <input
          type="password"
          autoComplete="off"
          value={input}
          placeholder={keyPlaceholder(provider, configured === true)}
          onChange={(e) => setInput(e.target.value)}
          style={{ ...FIELD_STYLE, flex: 1 }}
          data-testid="api-key-input"
        />
        <button type="button" style={withDisabled(ACCENT_BUTTON_STYLE, saveDisabled)} disabled={saveDisabled} onClick={save} data-testid="api-key-save">
          {keyBusy ? t.settings.testing : t.settings.save}
        </button>
        {configured === true && (
          <button type="button" style={withDisabled(SECONDARY_BUTTON_STYLE, keyBusy)} disabled={keyBusy} onClick={clear} data-testid="api-key-clear">
            {t.settings.cancel}
          </button>
        )}
      </div>
      {message && (
        <span style={{ fontSize: 12, color: isFailureText(message) ? STATUS_RED : 'var(--text-secondary)' }} data-testid="key-message">
          {message}
        </span>
      )}
    </div>
  );
}

export function ProviderModelTab(props: ProviderModelTabProps) {
  const t = useI18n();
  const { llmConfig, pCfg, modelList } = props;
  const provider = llmConfig.provider;
  const model = pCfg.model ?? llmConfig.model ?? '';
  const needsCurrentOption = modelList.length === 0 || !modelList.includes(model);
  const testDisabled = props.loadingModels;

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="tab-llm">
      <label style={LABEL_STYLE}>
        {t.settings.provider}
        <select
          value={provider}
          onChange={(e) => props.onProviderChange(e.target.value as ProviderId)}
          style={SELECT_STYLE}
          data-testid="provider-select"
        >
          {PROVIDER_MENU_ORDER.map((id) => (
            <option key={id} value={id} style={OPTION_STYLE}>
              {providerLabel(id)}
            </option>
          ))}
        </select>
      </label>

      {provider !== 'anthropic' && provider !== 'copilot' && (
        <label style={LABEL_STYLE}>
          Base URL
          <input
            type="text"
            value={pCfg.baseUrl ?? ''}
            placeholder={DEFAULT_BASE_URLS[provider] ?? ''}
            onChange={(e) => props.onBaseUrlChange(e.target.value)}
            style={FIELD_STYLE}
            spellCheck={false}
            data-testid="base-url-input"
          />
        </label>
      )}

      {provider !== 'ollama' && <KeyBlock provider={provider} onApiKeyChange={props.onApiKeyChange} />}

      {provider === 'custom' && (
        <label style={LABEL_STYLE}>
          {t.settings.modelId}
          <input
            type="text"
            value={model}
            placeholder={t.settings.modelIdPlaceholder}
            onChange={(e) => props.onModelChange(e.target.value)}
            style={FIELD_STYLE}
            spellCheck={false}
            data-testid="model-id-input"
          />
        </label>
      )}

      <div style={{ display: 'flex', gap: 8, alignItems: 'flex-end' }}>
        <label style={{ ...LABEL_STYLE, flex: 1, minWidth: 0 }}>
          {provider === 'custom' ? t.settings.availableModels : t.settings.model}
          <select value={model} onChange={(e) => props.onModelChange(e.target.value)} style={SELECT_STYLE} data-testid="model-select">
            {needsCurrentOption && (
              <option value={model} style={OPTION_STYLE}>
                {model}
              </option>
            )}
            {modelList.map((id, i) => (
              <option key={i + ':' + id} value={id} style={OPTION_STYLE}>
                {id}
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          style={withDisabled(SECONDARY_BUTTON_STYLE, testDisabled)}
          disabled={testDisabled}
          onClick={props.onFetchModels}
          data-testid="test-connection"
        >
          {props.loadingModels ? t.settings.testing : t.settings.test}
        </button>
      </div>

      {props.testStatus && (
        <div style={{ fontSize: 12, color: isFailureText(props.testStatus) ? STATUS_RED : STATUS_GREEN, wordBreak: 'break-word' }} data-testid="test-status">
          {props.testStatus}
        </div>
      )}
    </div>
  );
}
