// The WeRead tab: connects the reading service by keeping its key in the credential store.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { useI18n } from '../../services/stores/languageStore';
import { WEREAD_KEY_PAGE_URL, WEREAD_KEY_PREFIX, wereadClearKey, wereadKeyStatus, wereadSaveKey } from '../../services/weread/wereadKeys';
import { ACCENT_BUTTON_STYLE, FIELD_STYLE, SECONDARY_BUTTON_STYLE, STATUS_GREEN, STATUS_RED, withDisabled } from './styles';

export const KEY_NOT_READ_BACK = 'API Key 保存后未能读取';

export function WereadKeyTab({ onBusyChange }: { onBusyChange: (busy: boolean) => void }) {
  const t = useI18n();
  const [connected, setConnected] = useState<boolean | null>(null);
  const [input, setInput] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');

  useEffect(() => {
    let live = true;
    wereadKeyStatus().then(
      (status) => live && setConnected(status === true),
      (error) => live && setMessage(errorMessage(error)),
    );
    return () => {
      live = false;
    };
  }, []);

  // Whatever happens, the dialog must not stay locked.
  useEffect(() => () => onBusyChange(false), [onBusyChange]);

  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    onBusyChange(true);
    setMessage('');
    try {
      await action();
    } finally {
      setBusy(false);
      onBusyChange(false);
    }
  };

  const save = () =>
    run(async () => {
      try {
        await wereadSaveKey(input);
        if ((await wereadKeyStatus()) !== true) throw new Error(KEY_NOT_READ_BACK);
        setInput('');
        setConnected(true);
        setMessage(t.settings.testOk);
      } catch (error) {
        setMessage(t.settings.testFail(String(error)));
      }
    });

  const remove = () =>
    run(async () => {
      try {
        await wereadClearKey();
        setConnected(false);
      } catch (error) {
        setMessage(errorMessage(error));
      }
    });

  const saveDisabled = busy || input.trim() === '';
  const statusText = connected === null ? '正在检查…' : connected ? '已连接' : '未连接';
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 14 }} data-testid="tab-weread">
      <div style={{ fontSize: 12, color: 'var(--text-secondary)', lineHeight: 1.6 }}>
        微信读书 API Key 用于读取个人划线与想法，并安全保存在系统凭据库中。
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 13 }}>
        <span
          style={{ width: 8, height: 8, borderRadius: '50%', background: connected ? STATUS_GREEN : 'var(--text-muted)', flexShrink: 0 }}
        />
        <span data-testid="weread-status">{statusText}</span>
      </div>
      <div style={{ fontSize: 12, color: 'var(--text-secondary)' }}>微信读书 API Key</div>
      <div style={{ display: 'flex', gap: 8 }}>
        <input
          type="password"
          autoComplete="off"
          value={input}
          placeholder={connected ? '输入新 Key 以替换当前配置' : WEREAD_KEY_PREFIX + 'xxxxxxxx'}
          onChange={(e) => setInput(e.target.value)}
          style={{ ...FIELD_STYLE, flex: 1 }}
          data-testid="weread-key-input"
        />
        <button type="button" style={withDisabled(ACCENT_BUTTON_STYLE, saveDisabled)} disabled={saveDisabled} onClick={save} data-testid="weread-save">
          {connected ? '更新' : '连接'}
        </button>
        {connected && (
          <button type="button" style={withDisabled(SECONDARY_BUTTON_STYLE, busy)} disabled={busy} onClick={remove} data-testid="weread-clear">
            断开
          </button>
        )}
      </div>
      <a
        href={WEREAD_KEY_PAGE_URL}
        target="_blank"
        rel="noreferrer noopener"
        style={{ color: 'var(--accent)', fontSize: 12, alignSelf: 'flex-start' }}
        data-testid="weread-key-link"
      >
        获取 API Key
      </a>
      {message && (
        <div style={{ fontSize: 12, color: message === t.settings.testOk ? STATUS_GREEN : STATUS_RED, wordBreak: 'break-word' }} data-testid="weread-message">
          {message}
        </div>
      )}
    </div>
  );
}
